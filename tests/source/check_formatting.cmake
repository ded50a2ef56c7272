# Fails, naming every file, when a C++ source of the tree differs from what clang-format makes
# of it by the tree's .clang-format. Run with -DTINKERLOOM_SOURCE_DIR=<the source tree>
# -DCLANG_FORMAT=<the program> -P. `clang-format -i FILE` mends a file.

set(sources "")
foreach(folder app bench core display known_programs platform render testing tests tools)
    file(GLOB_RECURSE found "${TINKERLOOM_SOURCE_DIR}/${folder}/*.cpp"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.hpp"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.h"
                            "${TINKERLOOM_SOURCE_DIR}/${folder}/*.c")
    list(APPEND sources ${found})
endforeach()
if(NOT sources)
    message(FATAL_ERROR "no C++ sources found under ${TINKERLOOM_SOURCE_DIR}")
endif()

set(unformatted "")
foreach(source ${sources})
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror "${source}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
        file(RELATIVE_PATH name "${TINKERLOOM_SOURCE_DIR}" "${source}")
        list(APPEND unformatted "${name}")
    endif()
endforeach()
if(unformatted)
    list(JOIN unformatted "\n  " report)
    message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i mends them):\n  ${report}")
endif()
list(LENGTH sources count)
message(STATUS "all ${count} C++ sources are formatted")
