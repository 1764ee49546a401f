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

# Generates <binary dir>/Form1Layout.h from the form `ui` (namespace `namespace`) for `target`,
# and gives it what a Windows program of ours is: the wide-character entry point (wmain), the
# system libraries it uses and, from `window_rc`, its manifest and banner.
function(brieflet_windows_program target ui namespace window_rc)
    set(layout ${CMAKE_CURRENT_BINARY_DIR}/Form1Layout.h)
    brieflet_form_layout(${layout} ${CMAKE_CURRENT_SOURCE_DIR}/${ui} ${namespace})
    target_sources(${target} PRIVATE ${layout} ${PROJECT_SOURCE_DIR}/resources/windows/${window_rc})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/resources/windows)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
    target_link_options(${target} PRIVATE -municode)
    target_link_libraries(${target} PRIVATE brieflet_services brieflet_warnings)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    # The version the resource scripts carry (a source property set elsewhere would reach only
    # targets of that folder).
    target_compile_definitions(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION=${PROJECT_VERSION}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_MINOR=${PROJECT_VERSION_MINOR}>
        $<$<COMPILE_LANGUAGE:RC>:BRIEFLET_VERSION_PATCH=${PROJECT_VERSION_PATCH}>)
endfunction()
