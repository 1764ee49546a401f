# Read right after project() in the Windows cross build (CMAKE_PROJECT_Brieflet_INCLUDE). No
# GoogleTest is installed for the target, so it is built in this tree from Debian's sources, and
# every find_package(GTest) in the project finds that one.
set(BRIEFLET_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRIEFLET_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The names the FindGTest module gives as well.
add_library(GTest::GTest ALIAS gtest)
add_library(GTest::Main ALIAS gtest_main)

file(STRINGS ${BRIEFLET_GTEST_SOURCE_DIR}/CMakeLists.txt version_line REGEX "GOOGLETEST_VERSION [0-9.]+")
string(REGEX MATCH "[0-9.]+" version "${version_line}")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
     "set(PACKAGE_VERSION ${version})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT TRUE)\n")
unset(version_line)
unset(version)

# Listing a suite's cases would run the .exe at build time; leave that to the test run.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
