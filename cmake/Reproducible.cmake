# Reproducible builds: the same sources give the same bytes in every package, whatever folder
# they are built in and whenever.
#
# - Paths: the source and build folders are mapped to relative ones in everything the compilers
#   write (__FILE__, debug information), so the folder of a clone leaves no trace.
# - Windows programs carry no link time (the PE header's time stamp stays 0).
# - The pictures compiled in as Qt resources carry no file times (rcc's format 1 has none;
#   later formats record each file's modification time, which is that of the clone).
# - Times in the packages: CPack takes SOURCE_DATE_EPOCH for every member of the Debian
#   package's archives, and makensis and the archive generators run under it. When it is not
#   set, the packaging step (cmake/ReproducibleCPack.cmake) sets it to the time of the last
#   commit of the source, so that a rebuild of the same commit gives the same package.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()
if(MINGW)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
set(BRIEFLET_RCC_OPTIONS --format-version 1)
# Folders an install makes (and so the packages' folders) are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
