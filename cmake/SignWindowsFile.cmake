# Signs Windows programs and installers in place with Authenticode, SHA-256, through
# osslsigncode, in two ways:
#
# - as one of cpack's CPACK_PRE_BUILD_SCRIPTS: every program in the staged files of a package
#   (Brieflet.exe and Briefpen.exe as the installer and the archive hold them, stripped), with
#   CPACK_BRIEFLET_SIGN_PKCS12, _OSSLSIGNCODE, _URL and _TIMESTAMP_URL from the CPack
#   configuration;
# - as a script, for the uninstaller (makensis' !uninstfinalize) and the installer (!finalize):
#     cmake -DFILE=... -DDESCRIPTION=... -DPKCS12=... -DOSSLSIGNCODE=... [-DURL=...]
#           [-DTIMESTAMP_URL=...] -P SignWindowsFile.cmake
#
# The certificate's password is read from the environment variable BRIEFLET_SIGN_PASSWORD (none:
# an empty password). It never appears on a command line, where any user's `ps` would show it,
# nor in the build's log: it is handed to osslsigncode in a file of its own (-readpass) in a
# folder only this user may enter, removed again whatever the outcome. A time stamp is asked of
# TIMESTAMP_URL (RFC 3161) only when one is given; without it the signature holds only as long as
# the certificate is valid.
cmake_minimum_required(VERSION 3.25)

function(brieflet_sign_file FILE DESCRIPTION PKCS12 OSSLSIGNCODE URL TIMESTAMP_URL)
    if(NOT EXISTS "${FILE}")
        message(FATAL_ERROR "nothing to sign at ${FILE}")
    endif()

    # The folder beside the file, private from the start: made under umask-independent permissions
    # before the password goes in.
    string(RANDOM LENGTH 16 ALPHABET "0123456789abcdefghijklmnopqrstuvwxyz" token)
    get_filename_component(folder "${FILE}" DIRECTORY)
    set(private "${folder}/.sign-${token}")
    file(MAKE_DIRECTORY "${private}")
    file(CHMOD "${private}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(password_file "${private}/password")
    file(TOUCH "${password_file}")
    file(CHMOD "${password_file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(WRITE "${password_file}" "$ENV{BRIEFLET_SIGN_PASSWORD}")

    set(arguments sign -pkcs12 "${PKCS12}" -readpass "${password_file}" -h sha256)
    if(DESCRIPTION)
        list(APPEND arguments -n "${DESCRIPTION}")
    endif()
    if(URL)
        list(APPEND arguments -i "${URL}")
    endif()
    if(TIMESTAMP_URL)
        list(APPEND arguments -ts "${TIMESTAMP_URL}")
    endif()
    get_filename_component(name "${FILE}" NAME)
    set(signed "${private}/${name}")
    execute_process(COMMAND "${OSSLSIGNCODE}" ${arguments} -in "${FILE}" -out "${signed}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT failed)
        file(COPY_FILE "${signed}" "${FILE}" RESULT failed)
    endif()
    file(REMOVE_RECURSE "${private}")
    if(failed)
        message(FATAL_ERROR "osslsigncode could not sign ${FILE}:\n${output}")
    endif()
endfunction()

if(DEFINED FILE)
    foreach(variable FILE PKCS12 OSSLSIGNCODE)
        if(NOT ${variable})
            message(FATAL_ERROR "SignWindowsFile.cmake needs -D${variable}=...")
        endif()
    endforeach()
    brieflet_sign_file("${FILE}" "${DESCRIPTION}" "${PKCS12}" "${OSSLSIGNCODE}" "${URL}" "${TIMESTAMP_URL}")
elseif(CPACK_TEMPORARY_DIRECTORY AND CPACK_BRIEFLET_SIGN_PKCS12)
    file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
    if(NOT programs)
        message(FATAL_ERROR "no programs to sign in ${CPACK_TEMPORARY_DIRECTORY}")
    endif()
    foreach(program IN LISTS programs)
        get_filename_component(name "${program}" NAME_WE)
        brieflet_sign_file("${program}" "${name}" "${CPACK_BRIEFLET_SIGN_PKCS12}"
            "${CPACK_BRIEFLET_SIGN_OSSLSIGNCODE}" "${CPACK_BRIEFLET_SIGN_URL}"
            "${CPACK_BRIEFLET_SIGN_TIMESTAMP_URL}")
    endforeach()
endif()
