# Warnings for our own targets. Third-party headers come in as system includes.
function(tinkerloom_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(TINKERLOOM_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
