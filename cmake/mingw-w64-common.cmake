# What both mingw-w64 toolchain files share: Debian's -posix compilers (whose C++ library has
# std::thread and std::mutex, which GoogleTest needs) for CMAKE_SYSTEM_PROCESSOR, the target's
# own root for finding libraries, and the runtimes linked in.
set(CMAKE_SYSTEM_NAME Windows)

set(MINGW_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Libraries built for the target (a Qt for mingw, say) are added with -DCMAKE_FIND_ROOT_PATH=...
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (libgcc, libstdc++, winpthread) linked in, so a program runs on a bare
# Windows or Wine without its DLLs beside it. A build against DLLs made with the shared runtime
# (Qt's, for one) turns this off, so that one C++ runtime serves the whole process.
option(MINGW_STATIC_RUNTIME "Link the compiler's runtime libraries statically" ON)
if(MINGW_STATIC_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
    set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
endif()
