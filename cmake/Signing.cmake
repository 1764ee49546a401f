# Authenticode signatures for the Windows programs, the uninstaller and the installers, made
# with osslsigncode when the builder gives a certificate; without one everything stays unsigned.
# The packages are what is signed (cmake/PackagingWindows.cmake): the programs as the installer
# and the archive hold them, after stripping, which would break a signature made before.
#
#   -DBRIEFLET_SIGN_PKCS12=/path/to/certificate.p12   the certificate and its key
#   BRIEFLET_SIGN_PASSWORD=...  (environment)          its password, at build and cpack time
#   -DBRIEFLET_SIGN_TIMESTAMP_URL=http://...           an RFC 3161 time stamp server (optional)
#
# cmake/SignWindowsFile.cmake signs one file; the password goes to osslsigncode in a private
# file, never on a command line or in a log.
set(BRIEFLET_SIGN_PKCS12 "" CACHE FILEPATH
    "A PKCS#12 certificate to sign the Windows programs and installers with; empty: unsigned")
set(BRIEFLET_SIGN_TIMESTAMP_URL "" CACHE STRING
    "An RFC 3161 time stamp server for the signatures; empty: no time stamp")

set(BRIEFLET_SIGN_COMMAND)
if(BRIEFLET_SIGN_PKCS12)
    if(NOT EXISTS "${BRIEFLET_SIGN_PKCS12}")
        message(FATAL_ERROR "BRIEFLET_SIGN_PKCS12: no certificate at ${BRIEFLET_SIGN_PKCS12}")
    endif()
    find_program(BRIEFLET_OSSLSIGNCODE osslsigncode REQUIRED)
        # For the script run on its own: everything but the file and its description, which come first.
    set(BRIEFLET_SIGN_ARGUMENTS -DPKCS12=${BRIEFLET_SIGN_PKCS12} -DOSSLSIGNCODE=${BRIEFLET_OSSLSIGNCODE}
        -DURL=${BRIEFLET_HOMEPAGE} -DTIMESTAMP_URL=${BRIEFLET_SIGN_TIMESTAMP_URL}
        -P ${CMAKE_CURRENT_LIST_DIR}/SignWindowsFile.cmake)
    message(STATUS "Signing the Windows programs and installers with ${BRIEFLET_SIGN_PKCS12}")
endif()
