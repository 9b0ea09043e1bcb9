# The manual pages in Chinese: po4a-translate makes each from its English page and its
# po/man/PAGE.1.zh_CN.po. With --keep 100 a page that is not wholly translated is no page, and
# the build stops there: an English page changed without its translation fails the build.
find_program(PO4A_TRANSLATE po4a-translate)
if(NOT PO4A_TRANSLATE)
    message(FATAL_ERROR "po4a-translate not found: the Chinese manual pages need Debian's po4a "
                        "(./scripts/setup-deps.sh installs it)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(HT2207K_MANUAL_LANGUAGES zh_CN)

# translated_manual(PAGE LANG OUT_VAR): the command that makes build/man/LANG/PAGE.1; OUT_VAR
# names the file.
function(translated_manual page lang out_var)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
    set(po ${PROJECT_SOURCE_DIR}/po/man/${page}.1.${lang}.po)
    set(dir ${PROJECT_BINARY_DIR}/man/${lang})
    set(translated ${dir}/${page}.1)
    add_custom_command(
        OUTPUT ${translated}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E remove -f ${translated}.po4a
        COMMAND ${PO4A_TRANSLATE} --format man --master-charset UTF-8
                --localized-charset UTF-8 --keep 100 --master ${source} --po ${po}
                --localized ${translated}.po4a
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/po/man/cjk_breaks.py
                ${translated}.po4a ${translated}
        DEPENDS ${source} ${po} ${PROJECT_SOURCE_DIR}/po/man/cjk_breaks.py
        COMMENT "Translating the manual page ${page}(1) into ${lang}"
        VERBATIM)
    set(${out_var} ${translated} PARENT_SCOPE)
endfunction()
