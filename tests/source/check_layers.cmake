# Fails, naming every offending line, when a source file in a folder includes what its layer
# must not know. Run with -DTINKERLOOM_SOURCE_DIR=<the source tree> -P.

set(faults "")

# Notes every line of the C++ sources under `folder` that matches `pattern`, with `reason`.
function(forbid folder pattern reason)
    file(GLOB_RECURSE sources "${TINKERLOOM_SOURCE_DIR}/${folder}/*.hpp"
                              "${TINKERLOOM_SOURCE_DIR}/${folder}/*.cpp")
    if(NOT sources)
        message(FATAL_ERROR "no C++ sources found under ${TINKERLOOM_SOURCE_DIR}/${folder}")
    endif()
    foreach(source ${sources})
        file(STRINGS "${source}" lines REGEX "${pattern}")
        foreach(line ${lines})
            file(RELATIVE_PATH name "${TINKERLOOM_SOURCE_DIR}" "${source}")
            list(APPEND faults "${name}: ${line}    (${reason})")
        endforeach()
    endforeach()
    set(faults "${faults}" PARENT_SCOPE)
endfunction()

forbid(core "^[ \t]*#[ \t]*include[ \t]*\"display/"
       "core/ declares what it needs of the display in core/display_engine.hpp")
foreach(folder core display debugger)
    forbid(${folder} "^[ \t]*#[ \t]*include[ \t]*[<\"](platform/|unistd\\.h|fcntl\\.h|io\\.h|windows\\.h|sys/)"
           "${folder}/ knows no operating system: the platform layer does")
    forbid(${folder} "^[ \t]*#[ \t]*(if|elif|ifdef|ifndef).*(_WIN32|__linux__|__unix__|__APPLE__)"
           "${folder}/ knows no operating system: the platform layer does")
endforeach()

forbid(debugger "^[ \t]*#[ \t]*include[ \t]*\"(display/|platform/|known_programs/|session/|render/|app/|runner/)"
       "debugger/ builds on the core alone: the front ends bring it windows, files and programs")
forbid(session "^[ \t]*#[ \t]*include[ \t]*\"(platform/window/|platform/gpu/|render/|app/|runner/)"
       "session/ knows no window, graphics backend or front end: the front ends drive it")
forbid(platform/window "^[ \t]*#[ \t]*include[ \t]*\"platform/gpu/"
       "the window layer knows no graphics backend: the composing file hands it what it needs")

if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "the layers are broken:\n${report}")
endif()
message(STATUS "the layers hold")
