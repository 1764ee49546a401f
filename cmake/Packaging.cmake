# Desktop integration (menu entries, the login start of the reader, AppStream data, man pages),
# the Debian package, and the Windows resources of the two programs.

set(BRIEFLET_APP_ID io.github.brieflet.Brieflet)
set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(man_dir ${PROJECT_SOURCE_DIR}/docs/man)

if(BRIEFLET_GUI AND NOT WIN32)
    install(FILES ${desktop_dir}/briefpen.desktop ${desktop_dir}/brieflet.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${desktop_dir}/${BRIEFLET_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # Session managers look for login programs in $XDG_CONFIG_DIRS/autostart, which is /etc/xdg
    # and never below the prefix: for the prefix /usr GNUInstallDirs makes the full sysconfdir /etc.
    install(FILES ${desktop_dir}/autostart/brieflet.desktop
            DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)

    # The man pages name the drop file; a build with another path gets pages that say so.
    set(man_pages)
    find_program(BRIEFLET_GZIP gzip)
    foreach(page brieflet.1 briefpen.1)
        file(READ ${man_dir}/${page} text)
        if(BRIEFLET_DROP_PATH)
            string(REPLACE "/var/tmp/messages.dat" "${BRIEFLET_DROP_PATH}" text "${text}")
        endif()
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/${page} CONTENT "${text}" @ONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${man_dir}/${page})
        if(BRIEFLET_GZIP)
            # -n keeps the name and time out of the archive, so the package builds reproducibly.
            add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                COMMAND ${BRIEFLET_GZIP} -9nf -k ${page}
                DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man VERBATIM)
            list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
        else()
            list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page})
        endif()
    endforeach()
    add_custom_target(brieflet_man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Windows: the icon and version information in each program, and the GUI subsystem, so that
# no console window opens beside them.
if(WIN32)
    set(version_definitions BRIEFLET_VERSION=${PROJECT_VERSION}
        BRIEFLET_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} BRIEFLET_VERSION_MINOR=${PROJECT_VERSION_MINOR}
        BRIEFLET_VERSION_PATCH=${PROJECT_VERSION_PATCH})
    foreach(program brieflet briefpen)
        if(TARGET ${program})
            set(rc ${PROJECT_SOURCE_DIR}/resources/windows/${program}.rc)
            target_sources(${program} PRIVATE ${rc})
            set_source_files_properties(${rc} PROPERTIES COMPILE_DEFINITIONS "${version_definitions}")
            set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
            # The programs start at main(); MSVC looks for WinMain in a GUI program unless told.
            if(MSVC)
                target_link_options(${program} PRIVATE /ENTRY:mainCRTStartup)
            endif()
        endif()
    endforeach()
endif()

# The Debian package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr.
set(BRIEFLET_PACKAGE_MAINTAINER "Brieflet maintainers <maintainers@brieflet.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME brieflet)
set(CPACK_PACKAGE_VENDOR "Brieflet")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Briefpen lets you type who a message is from, who it is for and the
message itself, and leaves it in one file for the next person at this
computer. Brieflet, started at every login, ends at once when no message
is waiting and otherwise shows the whole message with commands to print
it, save it as a text file or delete it.]])
set(CPACK_PACKAGE_CONTACT "${BRIEFLET_PACKAGE_MAINTAINER}")
# The package is built for the prefix it was configured with, since the login entry's place
# under /etc is fixed at configure time.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRIEFLET_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads every ELF file of the package, the reader's window module included, so
# the Qt libraries that only the module links end up in Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Files under /etc are the administrator's: an edited login entry survives an upgrade.
if(BRIEFLET_GUI AND NOT WIN32)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/conffiles
         CONTENT "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart/brieflet.desktop\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
