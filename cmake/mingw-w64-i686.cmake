# Cross build for 32-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-i686.cmake -DBRIEFLET_GUI=OFF \
#         -DCMAKE_PROJECT_Brieflet_INCLUDE=tests/windows/GoogleTestFromSource.cmake
# (the second line builds GoogleTest for the target, for the test suites; tests/windows runs them
# under Wine).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
