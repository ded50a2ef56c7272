# Fails, naming every file, when a C++ source of the tree differs from what clang-format makes
# of it by the tree's .clang-format. Run with -DTINKERLOOM_SOURCE_DIR=<the source tree>
# -DCLANG_FORMAT=<the program> -P. `clang-format -i FILE` mends a file.

set(sources "")
foreach(folder app bench core display known_programs platform render runner testing tests tools)
    file(GLOB_RECURSE found "${TINKERLOOM_SOURCE_DIR}/${folder}/*.cpp"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.hpp"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.h"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.c")
    list(APPEND sources ${found})
endforeach()
if(NOT sources)
    message(FATAL_ERROR "no C++ sources found under ${TINKERLOOM_SOURCE_DIR}")
endif()

# One clang-format for all the files: it names each file that differs in its warnings
# ("path:line:column: error: code should be clang-formatted"), one or more per file.
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${sources}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
set(unformatted "")
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${warnings}")
    foreach(line ${lines})
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*$" "" path "${line}")
        if(EXISTS "${path}")
            file(RELATIVE_PATH name "${TINKERLOOM_SOURCE_DIR}" "${path}")
            list(APPEND unformatted "${name}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES unformatted)
    if(NOT unformatted)
        message(FATAL_ERROR "clang-format failed (${result}):\n${warnings}")
    endif()
endif()
if(unformatted)
    list(JOIN unformatted "\n  " report)
    message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i mends them):\n  ${report}")
endif()
list(LENGTH sources count)
message(STATUS "all ${count} C++ sources are formatted")
