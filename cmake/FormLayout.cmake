# Turns a Qt Designer form (.ui) into a C++ header holding its control table (FormLayout.h):
# the window's caption, geometry and background, each control's name, kind, caption, geometry and
# background, and the tab order. The Windows build lays its windows out from this header, so the
# .ui file stays the one place where these numbers are kept. Geometry in the form is in pixels of
# 15 twips; the header holds twips.
#
#   cmake -DUI=Form1.ui -DOUTPUT=Form1Layout.h -DNAMESPACE=ReaderForm1 -P FormLayout.cmake
#
# Plain regular expressions over the XML Designer writes: every widget is a direct child of the
# window, as in our forms; anything else stops the build rather than being guessed at.

cmake_minimum_required(VERSION 3.25)

foreach(variable UI OUTPUT NAMESPACE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "FormLayout.cmake needs -D${variable}=...")
    endif()
endforeach()

file(READ "${UI}" ui)
set(ws "[ \t\r\n]*")
set(first_id 100)

function(fail what)
    message(FATAL_ERROR "${UI}: ${what}")
endfunction()

# XML text to a C string literal's contents (UTF-8 bytes pass through).
function(c_string out text)
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The string value of a property in a widget's own part of the file; "" when it is absent.
function(string_property out part name)
    set(value "")
    if(part MATCHES "<property name=\"${name}\">${ws}<string[^>/]*>([^<]*)</string>")
        set(value "${CMAKE_MATCH_1}")
    endif()
    c_string(value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# x, y, width, height in twips.
function(geometry out part widget)
    if(NOT part MATCHES "<property name=\"geometry\">${ws}<rect>${ws}<x>(-?[0-9]+)</x>${ws}<y>(-?[0-9]+)</y>${ws}<width>([0-9]+)</width>${ws}<height>([0-9]+)</height>")
        fail("${widget} has no geometry")
    endif()
    set(twips)
    foreach(i 1 2 3 4)
        math(EXPR value "${CMAKE_MATCH_${i}} * 15")
        list(APPEND twips ${value})
    endforeach()
    set(${out} "${twips}" PARENT_SCOPE)
endfunction()

# The colour of a palette's role (Window, WindowText) in this part, active state, as 0x00BBGGRR;
# `fallback` without one.
function(palette_colour out part role fallback)
    set(value "${fallback}")
    if(part MATCHES "<colorrole role=\"${role}\">${ws}<brush[^>]*>${ws}<color[^>]*>${ws}<red>([0-9]+)</red>${ws}<green>([0-9]+)</green>${ws}<blue>([0-9]+)</blue>")
        math(EXPR value "(${CMAKE_MATCH_3} << 16) | (${CMAKE_MATCH_2} << 8) | ${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Where each widget starts; a widget's part of the file runs to the next widget, or to the end of
# the last one.
string(REGEX MATCHALL "<widget class=\"[A-Za-z]+\" name=\"[A-Za-z_][A-Za-z0-9_]*\">" headers "${ui}")
list(LENGTH headers count)
if(count LESS 2)
    fail("no window with controls")
endif()
string(FIND "${ui}" "<tabstops>" end)
if(end EQUAL -1)
    string(FIND "${ui}" "</ui>" end)
endif()
set(starts)
set(search_from 0)
foreach(header IN LISTS headers)
    string(SUBSTRING "${ui}" ${search_from} -1 rest)
    string(FIND "${rest}" "${header}" at)
    math(EXPR at "${at} + ${search_from}")
    list(APPEND starts ${at})
    string(LENGTH "${header}" length)
    math(EXPR search_from "${at} + ${length}")
endforeach()
list(APPEND starts ${end})

# The window itself.
list(GET starts 0 window_start)
list(GET starts 1 window_end)
math(EXPR length "${window_end} - ${window_start}")
string(SUBSTRING "${ui}" ${window_start} ${length} window_part)
string(REGEX REPLACE "<widget class=\"([A-Za-z]+)\" name=\"([A-Za-z0-9_]+)\">.*" "\\2" window_name "${window_part}")
string(REGEX REPLACE "<widget class=\"([A-Za-z]+)\".*" "\\1" window_class "${window_part}")
if(NOT window_class STREQUAL "QWidget")
    fail("the window ${window_name} is a ${window_class}, not a QWidget")
endif()
# Its position is not the form's: a form cannot place a top-level window (see FormLayout.h).
geometry(window_geometry "${window_part}" ${window_name})
list(SUBLIST window_geometry 2 2 window_size)
string_property(window_caption "${window_part}" windowTitle)
palette_colour(window_background "${window_part}" Window kSystemWindowColour)
palette_colour(window_text "${window_part}" WindowText kSystemWindowTextColour)

# A custom widget (<customwidgets>) stands for the Qt class it extends.
set(custom_bases)
string(REGEX MATCHALL "<customwidget>${ws}<class>[A-Za-z]+</class>${ws}<extends>[A-Za-z]+</extends>" customs "${ui}")
foreach(custom IN LISTS customs)
    string(REGEX MATCH "<class>([A-Za-z]+)</class>${ws}<extends>([A-Za-z]+)</extends>" _ "${custom}")
    list(APPEND custom_bases "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
endforeach()

# The controls, in the form's order (bottom of the stacking order first).
set(rows "")
set(ids "")
set(names)
math(EXPR last "${count} - 1")
foreach(index RANGE 1 ${last})
    list(GET starts ${index} start)
    math(EXPR next "${index} + 1")
    list(GET starts ${next} stop)
    math(EXPR length "${stop} - ${start}")
    string(SUBSTRING "${ui}" ${start} ${length} part)
    if(NOT part MATCHES "^<widget class=\"([A-Za-z]+)\" name=\"([A-Za-z0-9_]+)\">")
        fail("cannot read widget ${index}")
    endif()
    set(class ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    foreach(custom IN LISTS custom_bases)
        if(custom MATCHES "^${class}=(.+)$")
            set(class ${CMAKE_MATCH_1})
        endif()
    endforeach()
    string(REGEX MATCHALL "</widget>" closings "${part}")
    list(LENGTH closings closing_count)
    if(index LESS last AND NOT closing_count EQUAL 1)
        fail("${name} is not a plain child of the window")
    endif()

    if(class STREQUAL "QLabel")
        if(part MATCHES "<property name=\"pixmap\">" OR name MATCHES "^Picture")
            set(kind Picture)
        else()
            set(kind Label)
        endif()
    elseif(class STREQUAL "QLineEdit")
        set(kind LineEdit)
    elseif(class STREQUAL "QPlainTextEdit" OR class STREQUAL "QTextEdit")
        set(kind TextBox)
    elseif(class STREQUAL "QPushButton")
        set(kind Button)
    else()
        fail("${name}: no Windows control for a ${class}")
    endif()

    geometry(box "${part}" ${name})
    list(JOIN box ", " box)
    string_property(caption "${part}" text)
    # A control fills with the window's background unless its own palette gives another.
    palette_colour(colour "${part}" Window "${window_background}")

    math(EXPR id "${first_id} + ${index} - 1")
    string(APPEND ids "    ${name} = ${id},\n")
    string(APPEND rows "    {\"${name}\", ${name}, ControlKind::${kind}, \"${caption}\", ${box}, ${colour}},\n")
    list(APPEND names ${name})
endforeach()

# The tab order, by name.
set(tab_ids "")
string(REGEX MATCHALL "<tabstop>[A-Za-z0-9_]+</tabstop>" tabstops "${ui}")
foreach(tabstop IN LISTS tabstops)
    string(REGEX REPLACE "</?tabstop>" "" tab_name "${tabstop}")
    if(NOT tab_name IN_LIST names)
        fail("the tab order names ${tab_name}, which is no control")
    endif()
    string(APPEND tab_ids "${tab_name}, ")
endforeach()
if(tab_ids STREQUAL "")
    fail("no tab order")
endif()

list(JOIN window_size ", " window_box)
file(RELATIVE_PATH source_name "${CMAKE_CURRENT_LIST_DIR}/.." "${UI}")
set(header "// Generated from ${source_name} by cmake/FormLayout.cmake at build time; edit the form instead.
#pragma once
#include \"FormLayout.h\"

namespace ${NAMESPACE} {

enum : int {
${ids}};

inline constexpr ControlLayout controls[] = {
${rows}};

inline constexpr int tabOrder[] = {${tab_ids}};

inline constexpr FormLayout form = {
    \"${window_caption}\", ${window_box}, ${window_background}, ${window_text}, controls, tabOrder,
};

} // namespace ${NAMESPACE}
")
# Rewritten only when it changes, so an untouched form rebuilds nothing.
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL header)
    file(WRITE "${OUTPUT}" "${header}")
endif()
