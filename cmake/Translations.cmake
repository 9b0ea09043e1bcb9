# The command line's and the simulator's catalogue (domain ht2207k): English in the code, the
# other languages in po/<lang>.po. The template comes from the sources listed in po/POTFILES
# (the `pot` target, and the test that finds a message missing from a catalogue); msgfmt
# compiles each catalogue at build time into <build>/locale, where the programs of the build
# tree find it, and the install puts it in /usr/share/locale.
find_program(HT2207K_XGETTEXT xgettext REQUIRED)
find_program(HT2207K_MSGFMT msgfmt REQUIRED)
include(GNUInstallDirs)

set(HT2207K_LANGUAGES zh_CN)
# The calls that carry an English message: the words' own, and CLI11's descriptions.
set(HT2207K_XGETTEXT_OPTIONS
    --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: --no-wrap --sort-by-file
    --keyword=tr --keyword=trn:1,2 --keyword=N_ --keyword=counted:2,3 --keyword=said
    --keyword=add_option:3 --keyword=add_flag:3 --keyword=add_subcommand:2
    --keyword=set_config:3 --keyword=set_help_flag:2 --keyword=footer --keyword=description
    --package-name=ht2207k --package-version=${PROJECT_VERSION} --msgid-bugs-address=ht2207k@example.org
    --directory=${PROJECT_SOURCE_DIR} --files-from=${PROJECT_SOURCE_DIR}/po/POTFILES)
file(STRINGS ${PROJECT_SOURCE_DIR}/po/POTFILES potfiles REGEX "^[^#]")
list(TRANSFORM potfiles PREPEND ${PROJECT_SOURCE_DIR}/)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/po/ht2207k.pot
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
                   COMMAND ${HT2207K_XGETTEXT} ${HT2207K_XGETTEXT_OPTIONS}
                           --output=${CMAKE_BINARY_DIR}/po/ht2207k.pot
                   DEPENDS ${potfiles} ${PROJECT_SOURCE_DIR}/po/POTFILES
                   COMMENT "xgettext: the messages' template")
add_custom_target(pot DEPENDS ${CMAKE_BINARY_DIR}/po/ht2207k.pot)

set(locale_dir ${CMAKE_BINARY_DIR}/locale)
# The mark by which a program of the build tree knows the folder for its own (words/).
file(WRITE ${locale_dir}/ht2207k-build-tree "")
set(catalogues)
foreach(lang IN LISTS HT2207K_LANGUAGES)
    set(mo ${locale_dir}/${lang}/LC_MESSAGES/ht2207k.mo)
    add_custom_command(OUTPUT ${mo}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${locale_dir}/${lang}/LC_MESSAGES
                       COMMAND ${HT2207K_MSGFMT} --check --output-file=${mo}
                               ${PROJECT_SOURCE_DIR}/po/${lang}.po
                       DEPENDS ${PROJECT_SOURCE_DIR}/po/${lang}.po
                       COMMENT "msgfmt: po/${lang}.po")
    list(APPEND catalogues ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(catalogues ALL DEPENDS ${catalogues})
