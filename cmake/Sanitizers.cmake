# TINKERLOOM_SANITIZE selects the sanitizers every target is built with:
#   ""           none (default)
#   "address"    AddressSanitizer plus UndefinedBehaviorSanitizer
#   "thread"     ThreadSanitizer
set(TINKERLOOM_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")
set_property(CACHE TINKERLOOM_SANITIZE PROPERTY STRINGS "" address thread)

if(TINKERLOOM_SANITIZE STREQUAL "address")
    set(tinkerloom_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
elseif(TINKERLOOM_SANITIZE STREQUAL "thread")
    set(tinkerloom_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TINKERLOOM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TINKERLOOM_SANITIZE must be empty, address or thread")
endif()

if(tinkerloom_sanitize_flags)
    add_compile_options(${tinkerloom_sanitize_flags})
    add_link_options(${tinkerloom_sanitize_flags})
endif()
