# Run by cpack after it has made a package (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 gives the three
# members of a Debian package's ar archive (debian-binary, control.tar.*, data.tar.*) the modes
# that its umask leaves them, so a packager with umask 002 gets other bytes than one with 022.
# dpkg-deb writes 100644 for each, and so does this: the mode field of each member's header is
# overwritten in place.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" total)
    file(READ "${package}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${package} is no ar archive")
    endif()
    # Each member: a header of 60 characters (the mode at 40, 8 wide; the size at 48, 10 wide),
    # then its bytes, padded to an even length.
    set(offset 8)
    while(offset LESS total)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 40 8 mode)
        string(SUBSTRING "${header}" 48 10 size)
        string(STRIP "${size}" size)
        if(NOT size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no member header at ${offset}")
        endif()
        if(NOT mode STREQUAL "100644  ")
            math(EXPR at "${offset} + 40")
            execute_process(COMMAND printf "100644  "
                            COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc status=none
                            RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR "could not set the mode of a member of ${package}")
            endif()
        endif()
        math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
    endwhile()
endforeach()
