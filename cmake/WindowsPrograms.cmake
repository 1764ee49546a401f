# The two programs on Windows: plain Win32 windows laid out from the same .ui forms as on Linux,
# so this build needs no Qt.

# The header `output` with the control table of the form `ui` (a full path), in `namespace`,
# made at build time by cmake/FormLayout.cmake. A target lists `output` among its sources.
function(brieflet_form_layout output ui namespace)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DUI=${ui} -DOUTPUT=${output} -DNAMESPACE=${namespace}
                -P ${PROJECT_SOURCE_DIR}/cmake/FormLayout.cmake
        DEPENDS ${ui} ${PROJECT_SOURCE_DIR}/cmake/FormLayout.cmake
        COMMENT "Control table from ${ui}" VERBATIM)
endfunction()

# The system DLLs the window layer calls, as import libraries of the toolchain.
set(BRIEFLET_WINDOW_SYSTEM_LIBRARIES user32 gdi32 comctl32 comdlg32 winspool shell32 ole32)

# brieflet_delayed_system_libraries: an interface target that imports the window layer's system
# DLLs through the delay-load helper, so that none of them is loaded before its first call. The
# reader links it: at a silent start it calls nothing but the core, and loading these DLLs costs
# more than all the rest of that start (docs/windows.md). The libraries are made at build time
# from the toolchain's ordinary import libraries (cmake/DelayImportLibrary.cmake).
#
# On 32-bit x86, binutils 2.40's linker drops the loading stub of a function that is called only
# through its import slot, as every call declared dllimport is, and leaves the slot 0. So there
# the window layer's calls are declared without dllimport (_USER32_ and its kind, which the
# headers offer for building those DLLs; a call then goes through the stub, which is kept), and
# each program that delay-loads is checked after linking: its link map must show no stub dropped
# (cmake/DelayLoadCheck.cmake).
function(brieflet_delayed_system_libraries)
    set(decorated OFF)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(decorated ON)
    endif()
    set(dll_user32 user32.dll)
    set(dll_gdi32 gdi32.dll)
    set(dll_comctl32 comctl32.dll)
    set(dll_comdlg32 comdlg32.dll)
    set(dll_winspool winspool.drv)
    set(dll_shell32 shell32.dll)
    set(dll_ole32 ole32.dll)
    set(outputs)
    foreach(library IN LISTS BRIEFLET_WINDOW_SYSTEM_LIBRARIES)
        find_library(BRIEFLET_IMPORT_${library} NAMES lib${library}.a ${library} REQUIRED)
        set(output ${CMAKE_BINARY_DIR}/delay-import/lib${library}-delayed.a)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
                    -DIMPORT_LIBRARY=${BRIEFLET_IMPORT_${library}} -DDLL=${dll_${library}}
                    -DDECORATED=${decorated} -DOUTPUT=${output}
                    -P ${PROJECT_SOURCE_DIR}/cmake/DelayImportLibrary.cmake
            DEPENDS ${BRIEFLET_IMPORT_${library}} ${PROJECT_SOURCE_DIR}/cmake/DelayImportLibrary.cmake
            COMMENT "Delay-load import library for ${dll_${library}}" VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    add_custom_target(brieflet_delay_import_libraries DEPENDS ${outputs})
    add_library(brieflet_delayed_system_libraries INTERFACE)
    add_dependencies(brieflet_delayed_system_libraries brieflet_delay_import_libraries)
    # The helper that loads a DLL at its first call.
    target_link_libraries(brieflet_delayed_system_libraries INTERFACE ${outputs} delayimp)
endfunction()

# Generates <binary dir>/Form1Layout.h from the form `ui` (namespace `namespace`) for `target`,
# and gives it what a Windows program of ours is: the wide-character entry point (wmain), the
# system libraries it uses and, from `window_rc`, its manifest and banner. With DELAY_LOAD after
# the arguments the system DLLs are loaded at their first call (brieflet_delayed_system_libraries).
function(brieflet_windows_program target ui namespace window_rc)
    if("DELAY_LOAD" IN_LIST ARGN)
        if(NOT TARGET brieflet_delayed_system_libraries)
            brieflet_delayed_system_libraries()
        endif()
        set(system_libraries brieflet_delayed_system_libraries)
        set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
        target_link_options(${target} PRIVATE -Wl,-Map=${map})
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${PROJECT_SOURCE_DIR}/cmake/DelayLoadCheck.cmake
            VERBATIM)
    else()
        set(system_libraries ${BRIEFLET_WINDOW_SYSTEM_LIBRARIES})
    endif()
    set(layout ${CMAKE_CURRENT_BINARY_DIR}/Form1Layout.h)
    brieflet_form_layout(${layout} ${CMAKE_CURRENT_SOURCE_DIR}/${ui} ${namespace})
    target_sources(${target} PRIVATE ${layout} ${PROJECT_SOURCE_DIR}/resources/windows/${window_rc})
    # The resource compiler's dependencies are not scanned: changed banners must rebuild.
    file(GLOB banners ${PROJECT_SOURCE_DIR}/resources/*-banner*.bmp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/windows/${window_rc} PROPERTIES
                                OBJECT_DEPENDS "${banners}")
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/resources/windows)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
    target_link_options(${target} PRIVATE -municode)
    target_link_libraries(${target} PRIVATE brieflet_services ${system_libraries} brieflet_warnings)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    # The version the resource scripts carry (a source property set elsewhere would reach only
    # targets of that folder).
    target_compile_definitions(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION=${PROJECT_VERSION}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_MINOR=${PROJECT_VERSION_MINOR}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_PATCH=${PROJECT_VERSION_PATCH}>)
endfunction()
