# Desktop integration (menu entries, the login start of the reader, AppStream data, man pages),
# the Debian package, and the Windows resources of the two programs.

set(BRIEFLET_APP_ID io.github.brieflet.brieflet)
set(BRIEFLET_HOMEPAGE https://github.com/brieflet/brieflet)
set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(debian_dir ${PROJECT_SOURCE_DIR}/resources/debian)
set(man_dir ${PROJECT_SOURCE_DIR}/docs/man)

# Session managers start what they find in the autostart folder of each of $XDG_CONFIG_DIRS,
# /etc/xdg/autostart unless set. An install for the whole system (prefix /usr or /usr/local, and
# so the package) puts the login entry there; an install into any other prefix keeps it below
# that prefix, in PREFIX/etc/xdg/autostart (started once PREFIX/etc/xdg is in XDG_CONFIG_DIRS),
# so that an install to try the programs out never writes to the machine's /etc. The folder is
# chosen when installing, from the prefix of that install (`cmake --install --prefix` may give
# another than the build's), and DESTDIR goes in front as for every other file. A folder set here
# is used whatever the prefix; a relative one is below the prefix.
set(BRIEFLET_AUTOSTART_DIR "" CACHE PATH
    "Where the entry that starts the reader at login is installed; empty chooses by the install prefix")

if(BRIEFLET_GUI AND NOT WIN32)
    install(FILES ${desktop_dir}/briefpen.desktop ${desktop_dir}/brieflet.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${desktop_dir}/${BRIEFLET_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    set(autostart_entry ${desktop_dir}/autostart/brieflet.desktop)
    string(CONFIGURE [=[
        set(brieflet_autostart_dir [[@BRIEFLET_AUTOSTART_DIR@]])
        string(REGEX REPLACE "/+$" "" brieflet_prefix "${CMAKE_INSTALL_PREFIX}")
        if(NOT brieflet_autostart_dir)
            if(brieflet_prefix MATCHES "^(/usr|/usr/local)?$")
                set(brieflet_autostart_dir /etc/xdg/autostart)
            else()
                set(brieflet_autostart_dir "${brieflet_prefix}/etc/xdg/autostart")
            endif()
        elseif(NOT IS_ABSOLUTE "${brieflet_autostart_dir}")
            set(brieflet_autostart_dir "${brieflet_prefix}/${brieflet_autostart_dir}")
        endif()
        # A folder outside the prefix is told to CPack and to whoever asked to hear of one, as
        # install(FILES) does for an absolute destination.
        cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${brieflet_autostart_dir}" NORMALIZE brieflet_below_prefix)
        if(NOT brieflet_below_prefix)
            list(APPEND CMAKE_ABSOLUTE_DESTINATION_FILES "${brieflet_autostart_dir}/brieflet.desktop")
            if(CMAKE_WARN_ON_ABSOLUTE_INSTALL_DESTINATION)
                message(WARNING "ABSOLUTE path INSTALL DESTINATION : ${brieflet_autostart_dir}/brieflet.desktop")
            endif()
            if(CMAKE_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION)
                message(FATAL_ERROR "ABSOLUTE path INSTALL DESTINATION forbidden (by caller): ${brieflet_autostart_dir}/brieflet.desktop")
            endif()
        endif()
        file(INSTALL DESTINATION "${brieflet_autostart_dir}" TYPE FILE FILES [[@autostart_entry@]])
    ]=] install_autostart @ONLY)
    install(CODE "${install_autostart}")

    # -n keeps the name and time out of the compressed files, so the package builds reproducibly.
    find_program(BRIEFLET_GZIP gzip REQUIRED)
    set(compressed)
    macro(compress file)
        get_filename_component(folder ${file} DIRECTORY)
        add_custom_command(OUTPUT ${file}.gz
            COMMAND ${BRIEFLET_GZIP} -9nf -k ${file}
            DEPENDS ${file} WORKING_DIRECTORY ${folder} VERBATIM)
        list(APPEND compressed ${file}.gz)
    endmacro()

    # The licence and the package's history, where Debian keeps them for every package.
    configure_file(${debian_dir}/changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian COPYONLY)
    compress(${CMAKE_BINARY_DIR}/debian/changelog.Debian)
    install(FILES ${debian_dir}/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brieflet)
    install(FILES ${debian_dir}/lintian-overrides RENAME brieflet
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

    # The man pages name the drop file; a build with another path gets pages that say so.
    set(man_pages)
    foreach(page brieflet.1 briefpen.1)
        file(READ ${man_dir}/${page} text)
        if(BRIEFLET_DROP_PATH)
            string(REPLACE "/var/tmp/messages.dat" "${BRIEFLET_DROP_PATH}" text "${text}")
        endif()
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/${page} CONTENT "${text}" @ONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${man_dir}/${page})
        compress(${CMAKE_BINARY_DIR}/man/${page})
        list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
    endforeach()
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    add_custom_target(brieflet_compressed_docs ALL DEPENDS ${compressed})

    include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
    brieflet_harden(brieflet briefpen brieflet_window brieflet_watch)

    # A stripped install (`cmake --install --strip`, and the package) also drops what Debian's
    # own stripping drops: the compilers' version notes, which nothing reads.
    set(stripped)
    foreach(target brieflet briefpen)
        if(TARGET ${target})
            list(APPEND stripped ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>)
        endif()
    endforeach()
    foreach(module brieflet_window brieflet_watch)
        if(TARGET ${module})
            list(APPEND stripped ${BRIEFLET_MODULE_DIR}/$<TARGET_FILE_NAME:${module}>)
        endif()
    endforeach()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(file ${stripped})
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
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
            # The resource compiler's dependencies are not scanned: a changed icon must rebuild.
            set_source_files_properties(${rc} TARGET_DIRECTORY ${program} PROPERTIES
                                        OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icon.ico)
            set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
            # The programs start at main(); MSVC looks for WinMain in a GUI program unless told.
            if(MSVC)
                target_link_options(${program} PRIVATE /ENTRY:mainCRTStartup)
            endif()
        endif()
    endforeach()
endif()

# The Debian package: `cpack -G DEB`. It installs under /usr, with the login entry in
# /etc/xdg/autostart, whatever prefix the build was configured with.
# The package's address: the project's own on the host of its homepage. A distributor sets theirs.
set(BRIEFLET_PACKAGE_MAINTAINER "The Brieflet developers <brieflet@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME brieflet)
set(CPACK_PACKAGE_VENDOR "The Brieflet developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${BRIEFLET_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Briefpen lets you type who a message is from, who it is for and the
message itself, and leaves it in one file for the next person at this
computer. Brieflet, started at every login, ends at once when no message
is waiting and otherwise shows the whole message with commands to print
it, save it as a text file or delete it.]])
set(CPACK_PACKAGE_CONTACT "${BRIEFLET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
# The window module loads libcups itself, when it prints, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libcups2)
# Without it Qt draws the windows through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Files under /etc are the administrator's: an edited login entry survives an upgrade. The
# package's prefix, /usr, puts the entry in /etc/xdg/autostart unless a folder is set.
set(package_autostart_dir /etc/xdg/autostart)
if(BRIEFLET_AUTOSTART_DIR)
    set(package_autostart_dir ${BRIEFLET_AUTOSTART_DIR})
endif()
if(BRIEFLET_GUI AND NOT WIN32 AND package_autostart_dir MATCHES "^/etc/")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/conffiles
         CONTENT "${package_autostart_dir}/brieflet.desktop\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# The Windows installer and archive instead, in a Windows build.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
endif()

# Every package's times are SOURCE_DATE_EPOCH, by default the last commit's (cmake/Reproducible.cmake).
find_package(Git QUIET)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake.in ${CMAKE_BINARY_DIR}/ReproducibleCPack.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/ReproducibleCPack.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianArchiveModes.cmake)

include(CPack)
