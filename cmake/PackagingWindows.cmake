# The Windows packages, from the mingw-w64 cross build (included by cmake/Packaging.cmake for a
# Windows build only):
#   cpack -G NSIS   Brieflet-VERSION-win64.exe (win32 from the i686 build), the installer
#   cpack -G ZIP    Brieflet-VERSION-win64.zip, the two programs to run from any folder
# Both hold Brieflet.exe, Briefpen.exe and LICENSE.txt side by side, as Windows programs are laid
# out, not in the bin folder that `cmake --install` gives.
#
# The installer (cmake/windows-installer/NSIS.template.in) prepares the drop file
# c:\windows\messages.dat (created empty when absent, read and write for the Users group, its
# delete denied), puts the programs into Program Files\Brieflet, the 32-bit ones into the 32-bit
# Program Files folder, adds the Start menu shortcuts "Briefpen" and "Brieflet", starts Brieflet
# at every user's logon through the Run value "Brieflet" of HKLM, registers in "Apps and
# features", and its uninstaller takes all of that away again, the drop file only when it is
# empty.

if(NOT TARGET brieflet OR NOT TARGET briefpen)
    return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(windows_flavour win64)
    # The installer is a 64-bit program itself: it sees the 64-bit Program Files folder and
    # registry as they are.
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_BRIEFLET_INSTALLER_BITS 64)
else()
    set(windows_flavour win32)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
    set(CPACK_BRIEFLET_INSTALLER_BITS 32)
endif()

# What the packages hold: a component of its own that a plain `cmake --install` leaves out.
# The licence with Windows line ends, so that every editor shows its lines.
set(package_component windows_package)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/windows-package/LICENSE.txt
               NEWLINE_STYLE CRLF)
install(TARGETS brieflet briefpen RUNTIME DESTINATION .
        COMPONENT ${package_component} EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/windows-package/LICENSE.txt DESTINATION .
        COMPONENT ${package_component} EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${package_component};/")
set(CPACK_MONOLITHIC_INSTALL ON)
# The Debian package's /usr means nothing here.
unset(CPACK_PACKAGING_INSTALL_PREFIX)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME Brieflet-${PROJECT_VERSION}-${windows_flavour})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Brieflet)
# The name of the key under ...\CurrentVersion\Uninstall, the entry in "Apps and features".
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Brieflet)
set(CPACK_NSIS_PACKAGE_NAME Brieflet)
set(CPACK_NSIS_DISPLAY_NAME Brieflet)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_URL_INFO_ABOUT ${BRIEFLET_HOMEPAGE})
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME Brieflet.exe)
# The drop file the installer prepares: the programs' own path.
if(BRIEFLET_DROP_PATH)
    set(drop_path "${BRIEFLET_DROP_PATH}")
else()
    set(drop_path "c:\\windows\\messages.dat")
endif()
# CPack writes its variables into its configuration file unescaped: each backslash is doubled.
string(REPLACE "\\" "\\\\" CPACK_BRIEFLET_DROP_PATH "${drop_path}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/windows-package/LICENSE.txt)
# The installer's own version information carries the licence's copyright line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CPACK_BRIEFLET_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
# A warning of makensis is an error where compiler warnings are.
if(BRIEFLET_WERROR)
    set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -WX)
endif()
# Signed, when a certificate is given (cmake/Signing.cmake): the staged programs before either
# package is made from them, and makensis hands the uninstaller it has just made, and then the
# finished installer, to the signing script, and fails when it fails.
include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)
set(CPACK_BRIEFLET_SIGN_NSIS "")
if(BRIEFLET_SIGN_PKCS12)
    set(CPACK_BRIEFLET_SIGN_PKCS12 ${BRIEFLET_SIGN_PKCS12})
    set(CPACK_BRIEFLET_SIGN_OSSLSIGNCODE ${BRIEFLET_OSSLSIGNCODE})
    set(CPACK_BRIEFLET_SIGN_URL ${BRIEFLET_HOMEPAGE})
    set(CPACK_BRIEFLET_SIGN_TIMESTAMP_URL ${BRIEFLET_SIGN_TIMESTAMP_URL})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignWindowsFile.cmake)
    set(arguments "")
    foreach(argument IN LISTS BRIEFLET_SIGN_ARGUMENTS)
        string(APPEND arguments " \"${argument}\"")
    endforeach()
    set(sign "\"${CMAKE_COMMAND}\" -DFILE=\"%1\"")
    # In a file of its own: CPack would take the quotes and spaces of a variable apart.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/windows-package/sign.nsh CONTENT
         "!uninstfinalize '${sign} \"-DDESCRIPTION=Brieflet uninstaller\"${arguments}' = 0\n!finalize '${sign} \"-DDESCRIPTION=Brieflet installer\"${arguments}' = 0\n")
    set(CPACK_BRIEFLET_SIGN_NSIS "!include '${CMAKE_BINARY_DIR}/windows-package/sign.nsh'")
endif()
# CPack's own installer script would, among other things, put the 64-bit entry into the 32-bit
# registry and tie the logon start to the Start menu page: ours is in this folder.
list(PREPEND CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows-installer)
