cmake_minimum_required(VERSION 3.25)

# cmake -DSOURCE_ROOT=... -DSCRATCH=... -DGENERATOR=... -DCXX=... -P refused_includes_test.cmake
#
# Copies the program's tree into SCRATCH and configures it without tests or benchmarks, as
# ./run.sh does. Then, one case at a time, puts an include against the layers at the top of a
# file and shows that the build refuses it: the build's include check names the file and line,
# and, where the include is spelled from the source root, the compiler alone, given the
# include folders the build gives that file, does not find the header either. The untouched
# tree passes both.

set(tree ${SCRATCH}/tree)
set(build ${SCRATCH}/build)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${tree})
file(COPY ${SOURCE_ROOT}/CMakeLists.txt DESTINATION ${tree})
foreach(folder cmake app control interface platform tools)
    file(COPY ${SOURCE_ROOT}/${folder} DESTINATION ${tree})
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(rc ${rc} PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} -S ${tree} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDAVOX_BUILD_TESTS=OFF -DONDAVOX_BUILD_BENCH=OFF
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the scratch tree does not configure:\n${out}")
endif()
file(READ ${build}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")

# What the build runs to compile `source`, checking its syntax alone.
function(compile source)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON file GET "${commands}" ${i} file)
        if(file STREQUAL "${tree}/${source}")
            string(JSON command GET "${commands}" ${i} command)
            string(JSON directory GET "${commands}" ${i} directory)
        endif()
    endforeach()
    if(NOT command)
        message(FATAL_ERROR "the build compiles no ${source}")
    endif()
    separate_arguments(args UNIX_COMMAND "${command}")
    # No object and no dependency file: only what the compiler finds matters.
    set(kept "")
    set(skip_next FALSE)
    foreach(arg IN LISTS args)
        if(skip_next)
            set(skip_next FALSE)
        elseif(arg MATCHES "^-(o|MT|MF|MQ)$")
            set(skip_next TRUE)
        elseif(NOT arg MATCHES "^-MM?D$")
            list(APPEND kept "${arg}")
        endif()
    endforeach()
    execute_process(COMMAND ${kept} -fsyntax-only WORKING_DIRECTORY ${directory}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(rc ${rc} PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

function(check_includes)
    run(${CMAKE_COMMAND} --build ${build} --target include_layers)
    set(rc ${rc} PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

check_includes()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the build refuses the untouched tree:\n${out}")
endif()

# Each case: the file, the include put at its top, and whether the compiler alone refuses it
# too. A relative include is found beside the including file whatever the include folders, so
# the check alone refuses it.
set(cases
    "platform/files/regular_file.cpp|#include \"app/calllog/call_log.h\"|compiler"
    "app/calllog/call_log.cpp|#include \"control/riff_file.h\"|compiler"
    "app/calllog/call_log.cpp|#include <app/transport/transport.h>|compiler"
    "app/calllog/call_log.cpp|#include \"app/calllog/../transport/transport.h\"|compiler"
    "app/calllog/call_log.cpp|#include \"../transport/transport.h\"|check"
    "app/transport/transport.cpp|#include \"app/mainwindow/main_window.h\"|compiler"
    "app/hosts/recorder.cpp|#include \"app/settings/setting_keys.h\"|compiler"
    "control/riff_file.cpp|#include \"app/twips.h\"|compiler"
    "interface/tapevine_dispatch.h|#include \"control/tapevine_ctrl.h\"|check"
)

set(compiled "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 source)
    list(GET fields 1 include)
    list(GET fields 2 refused_by)
    if(refused_by STREQUAL "compiler" AND NOT source IN_LIST compiled)
        compile(${source})
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "untouched ${source} does not compile:\n${out}")
        endif()
        list(APPEND compiled ${source})
    endif()

    file(READ ${tree}/${source} original)
    file(WRITE ${tree}/${source} "${include}\n${original}")
    check_includes()
    set(check_rc ${rc})
    set(check_out "${out}")
    if(refused_by STREQUAL "compiler")
        compile(${source})
    endif()
    file(WRITE ${tree}/${source} "${original}")

    if(check_rc EQUAL 0 OR NOT check_out MATCHES "${source}:1: error: include against the layers")
        message(FATAL_ERROR "the build takes ${include} in ${source}:\n${check_out}")
    endif()
    if(refused_by STREQUAL "compiler"
       AND (rc EQUAL 0 OR NOT out MATCHES "No such file or directory"))
        message(FATAL_ERROR "the compiler finds ${include} from ${source}:\n${out}")
    endif()
    message(STATUS "refused: ${include} in ${source}")
endforeach()

# A file of a folder the table does not know is refused until its layer is named.
file(WRITE ${tree}/app/unknown/unknown.cpp "#include \"app/twips.h\"\n")
check_includes()
file(REMOVE_RECURSE ${tree}/app/unknown)
if(rc EQUAL 0 OR NOT out MATCHES "app/unknown/unknown.cpp belongs to no layer")
    message(FATAL_ERROR "the build takes a file of no layer:\n${out}")
endif()
message(STATUS "refused: a file of no layer")
