# Warnings for our own targets. Third-party headers come in as system includes.
function(tinkerloom_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(TINKERLOOM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
