# The hardening Debian builds its packages with (the flags `dpkg-buildflags` gives with
# hardening=+all): checked format strings, fortified C library calls, a stack protector, and
# relocations resolved at start and then made read-only. For every target of this build on ELF
# systems with GCC or Clang; -DBRIEFLET_HARDENING=OFF leaves the compiler's defaults.
option(BRIEFLET_HARDENING "Build with Debian's hardening flags" ON)

if(BRIEFLET_HARDENING AND CMAKE_SYSTEM_NAME MATCHES "Linux|BSD" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wformat -Werror=format-security -fstack-protector-strong)
    # Fortification works only in an optimising build. -U first, so that a compiler that
    # defines it already does not warn about the redefinition.
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
