# Fails when the link map MAP shows a delay-load stub dropped by the linker: a function whose
# stub is gone would jump to address 0 at its first call (cmake/WindowsPrograms.cmake).
#   cmake -DMAP=brieflet.map -P DelayLoadCheck.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${MAP}" map)
string(FIND "${map}" "Discarded input sections" start)
string(FIND "${map}" "Memory Configuration" end)
if(start EQUAL -1 OR end EQUAL -1)
    message(FATAL_ERROR "${MAP}: not a link map")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${map}" ${start} ${length} discarded)
string(REGEX MATCHALL "\\.text[^\n]*-delayed\\.a\\([^)\n]*\\)" dropped "${discarded}")
if(dropped)
    list(LENGTH dropped count)
    list(GET dropped 0 first)
    message(FATAL_ERROR "${MAP}: ${count} delay-load stubs dropped, the first: ${first}")
endif()
