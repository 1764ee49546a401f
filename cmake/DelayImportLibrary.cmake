# Makes a delay-load import library for a system DLL from the toolchain's ordinary import
# library: every function that library imports, imported instead through the delay-load helper,
# so the DLL is loaded only when one of its functions is first called.
#
#   cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIBRARY=libuser32.a -DDLL=user32.dll -DDECORATED=ON|OFF
#         -DOUTPUT=libuser32-delayed.a -P DelayImportLibrary.cmake
#
# DECORATED: 32-bit x86, whose symbols carry a leading underscore and stdcall's @N, while the DLL
# exports the plain names.

cmake_minimum_required(VERSION 3.25)

foreach(variable NM DLLTOOL IMPORT_LIBRARY DLL DECORATED OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "DelayImportLibrary.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${IMPORT_LIBRARY}")
endif()

# In an import library each function has a code thunk (T) beside its import slot (I); data
# exports have only the slot and are left out.
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\r\n]+" thunks "${listing}")
set(definition "LIBRARY ${DLL}\nEXPORTS\n")
set(count 0)
foreach(line IN LISTS thunks)
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
    if(DECORATED)
        string(REGEX REPLACE "^_" "" name "${name}")
    endif()
    string(APPEND definition "${name}\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "no functions in ${IMPORT_LIBRARY}")
endif()

file(WRITE ${OUTPUT}.def "${definition}")
set(kill_at)
if(DECORATED)
    set(kill_at --kill-at)
endif()
# dlltool names the library's symbols after the output's path as given: run in its folder, so
# that they carry its name alone, and no build folder shows in the programs.
get_filename_component(folder ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME)
execute_process(COMMAND ${DLLTOOL} ${kill_at} --input-def ${name}.def --output-delaylib ${name}
                WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
