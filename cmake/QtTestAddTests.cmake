# Run after each build of a Qt Test program (see QtTestDiscovery.cmake): writes CTEST_FILE with
# one add_test per function that TEST_EXECUTABLE lists, and TEST_PROPERTIES on each.
# The program builds its QApplication before it parses its options: give it a platform that
# needs no display, and no leak report from the sanitized build for a listing.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${TEST_EXECUTABLE} -functions
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${status}):\n${listing}${errors}")
endif()

string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT functions)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions listed no test function:\n${listing}")
endif()

set(properties "")
foreach(item IN LISTS TEST_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
endforeach()

set(content "")
foreach(function IN LISTS functions)
    string(REPLACE "()" "" function "${function}")
    set(name "${TEST_TARGET}.${function}")
    string(APPEND content "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[${function}]==])\n")
    if(properties)
        string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
