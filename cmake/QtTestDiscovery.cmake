# qtest_discover_tests(<target> [PROPERTIES <name> <value>...])
# One ctest entry per case of a Qt Test program, named <target>.<function> or, for each row
# of a data-driven function, <target>.<function>:<data tag>, each running that case alone. As
# gtest_discover_tests does, the program lists its cases (-datatags) after each build, so a
# new one is never left out of the suite.
set(_qtest_add_tests_script ${CMAKE_CURRENT_LIST_DIR}/QtTestAddTests.cmake)

function(qtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
    set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
    add_custom_command(
        TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
                -D "TEST_TARGET=${target}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
                -D "TEST_PROPERTIES=${arg_PROPERTIES}"
                -D "CTEST_FILE=${ctest_file}"
                -P ${_qtest_add_tests_script}
        BYPRODUCTS ${ctest_file}
        VERBATIM)
    # A changed listing script relinks the program, and so lists its cases again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_qtest_add_tests_script})
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()
