# The compiler warnings every target of the project is built with: each one links the interface
# target brieflet_warnings (PRIVATE, so the flags never reach what links the target in turn).
# BRIEFLET_WERROR makes every warning an error; scripts/test.sh turns it on in continuous
# integration, where a new warning must stop the change. It stays off by default, so a newer
# compiler's new warnings do not break somebody's build.
option(BRIEFLET_WERROR "Treat compiler warnings as errors" OFF)

add_library(brieflet_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(brieflet_warnings INTERFACE
        -Wall -Wextra -Wpedantic
        $<$<BOOL:${BRIEFLET_WERROR}>:-Werror>)
endif()
