# Cross build for 32-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-i686.cmake -DBRIEFLET_GUI=OFF \
#         -DCMAKE_PROJECT_Brieflet_INCLUDE=tests/windows/GoogleTestFromSource.cmake
# (the second line builds GoogleTest for the target, for the test suites; tests/windows runs them
# under Wine).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Every Windows the programs are for (Windows 10 and 11; Windows 8 already required it) has SSE2,
# so the 32-bit programs use it as the 64-bit ones do: the scans of a long message are vectorised
# and floating point is SSE's.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
