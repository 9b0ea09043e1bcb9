# ht2207k_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <folder> <header>...)
#
# Shows <target>'s headers, and only those, as "<folder>/<header>": each is linked (or, where
# the file system has no links, copied) into an include folder of the target's own in the
# build tree. A library that links <target> can include what it exposes and nothing else of
# the same source folder, so the build itself keeps the layers apart. PRIVATE headers are for
# the target's own sources.
function(ht2207k_headers target scope folder)
    # A target's private headers stay out of the folder that others see.
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    if(scope STREQUAL "PRIVATE")
        set(root ${root}-private)
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS ARGN)
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        set(shown ${root}/${folder}/${header})
        if(NOT EXISTS ${shown})
            file(CREATE_LINK ${source} ${shown} RESULT linked SYMBOLIC)
            if(NOT linked EQUAL 0)
                configure_file(${source} ${shown} COPYONLY)
            endif()
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
