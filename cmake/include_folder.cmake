# A library's public include folder holds its own headers alone, each under its spelling from
# the source root ("app/calllog/call_log.h"), so a library finds its own headers and those of
# the libraries it links, and nothing else: a header of a layer above, or of a library beside
# it, is not found and its include fails to compile, even where it would need no linking.
#
# The folder is made at configure time, in the build, of links to the headers in the tree (an
# editor or a debugger that opens one is on the real file). A header added to a library's
# folder is found by the glob, which the build checks again each time: adding one needs
# nothing here. A new library says which folder is its own:
#
#   ondavox_include_folder(<target> <folder> [TOP_ONLY])
#
# <folder> is relative to the source root; TOP_ONLY takes the headers directly in it and not
# those of its subfolders (the app base, whose subfolders are libraries of their own).

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH ONDAVOX_SOURCE_ROOT)

function(ondavox_include_folder target folder)
    cmake_parse_arguments(F "TOP_ONLY" "" "" ${ARGN})
    set(staged ${CMAKE_BINARY_DIR}/include/${target})
    # Made afresh, so a header removed or moved from the folder is not found by its old name.
    file(REMOVE_RECURSE ${staged})
    if(F_TOP_ONLY)
        set(how GLOB)
    else()
        set(how GLOB_RECURSE)
    endif()
    file(${how} headers CONFIGURE_DEPENDS RELATIVE ${ONDAVOX_SOURCE_ROOT}
         ${ONDAVOX_SOURCE_ROOT}/${folder}/*.h)
    foreach(header IN LISTS headers)
        cmake_path(GET header PARENT_PATH parent)
        file(MAKE_DIRECTORY ${staged}/${parent})
        file(CREATE_LINK ${ONDAVOX_SOURCE_ROOT}/${header} ${staged}/${header} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${staged})
    else()
        target_include_directories(${target} PUBLIC ${staged})
    endif()
endfunction()
