# The hardening Debian builds its packages with (the flags `dpkg-buildflags` gives with
# hardening=+all): checked format strings, fortified C library calls, a stack protector, and
# relocations resolved at start and then made read-only. It goes to the programs the package
# ships and to every library of the project they are built from, on ELF systems with GCC or
# Clang; -DBRIEFLET_HARDENING=OFF leaves the compiler's defaults.
option(BRIEFLET_HARDENING "Build the programs with Debian's hardening flags" ON)

# brieflet_harden(TARGET...): hardens each target and the project's own libraries it links.
function(brieflet_harden)
    if(NOT BRIEFLET_HARDENING OR NOT CMAKE_SYSTEM_NAME MATCHES "Linux|BSD"
       OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    set(pending ${ARGN})
    set(done)
    while(pending)
        list(POP_FRONT pending target)
        if(target IN_LIST done OR NOT TARGET ${target})
            continue()
        endif()
        list(APPEND done ${target})
        get_target_property(imported ${target} IMPORTED)
        get_target_property(type ${target} TYPE)
        if(imported OR type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        # Fortification works only in an optimising build. -U first, so that a compiler that
        # defines it already does not warn about the redefinition.
        target_compile_options(${target} PRIVATE -Wformat -Werror=format-security
            -fstack-protector-strong
            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
        if(type MATCHES "EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY")
            target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(links)
            list(APPEND pending ${links})
        endif()
    endwhile()
endfunction()
