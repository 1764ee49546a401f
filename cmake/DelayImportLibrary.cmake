# Makes a delay-load import library for a system DLL from the toolchain's ordinary import
# library: every function that library imports, imported instead through the delay-load helper,
# so the DLL is loaded only when one of its functions is first called.
#
#   cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIBRARY=libuser32.a -DDLL=user32.dll
#         -DOUTPUT=libuser32-delayed.a -P DelayImportLibrary.cmake
#
# For 64-bit Windows, whose symbols are the exported names as they are.

cmake_minimum_required(VERSION 3.25)

foreach(variable NM DLLTOOL IMPORT_LIBRARY DLL OUTPUT)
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
    string(APPEND definition "${name}\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "no functions in ${IMPORT_LIBRARY}")
endif()

file(WRITE ${OUTPUT}.def "${definition}")
execute_process(COMMAND ${DLLTOOL} --input-def ${OUTPUT}.def --output-delaylib ${OUTPUT}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
