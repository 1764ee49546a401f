# Cross build for 64-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake -DBRIEFLET_GUI=OFF \
#         -DCMAKE_PROJECT_Brieflet_INCLUDE=tests/windows/GoogleTestFromSource.cmake
# (the second line builds GoogleTest for the target, for the test suites; tests/windows runs them
# under Wine).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
