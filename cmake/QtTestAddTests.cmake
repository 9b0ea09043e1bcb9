# Run after each build of a Qt Test program (see QtTestDiscovery.cmake): writes CTEST_FILE with
# one add_test per case that TEST_EXECUTABLE lists, and TEST_PROPERTIES on each.
# The program builds its QApplication before it parses its options: give it a platform that
# needs no display, and no leak report from the sanitized build for a listing.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${TEST_EXECUTABLE} -datatags
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -datatags failed (${status}):\n${listing}${errors}")
endif()

set(properties "")
foreach(item IN LISTS TEST_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
endforeach()

# One line per case: "Class function" or "Class function data tag", the tag possibly with
# blanks. A case is selected as "function" or "function:data tag".
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_:]* ([A-Za-z_][A-Za-z0-9_]*)( (.+))?$")
        continue()
    endif()
    set(selection "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3)
        string(APPEND selection ":${CMAKE_MATCH_3}")
    endif()
    set(name "${TEST_TARGET}.${selection}")
    string(APPEND content "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[${selection}]==])\n")
    if(properties)
        string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    endif()
endforeach()
if(NOT content)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -datatags listed no test case:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
