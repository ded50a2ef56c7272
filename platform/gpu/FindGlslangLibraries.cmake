# Makes the target tinkerloom_glslang: glslang's HLSL front end, its SPIR-V back end with the
# SPIRV-Tools optimiser, and the default resource limits, linked in dependency order.
if(TARGET tinkerloom_glslang)
    return()
endif()
find_path(TINKERLOOM_GLSLANG_INCLUDE_DIR glslang/Public/ShaderLang.h REQUIRED)
set(tinkerloom_glslang_libraries)
foreach(name glslang-default-resource-limits SPIRV glslang HLSL MachineIndependent OSDependent
             OGLCompiler GenericCodeGen SPIRV-Tools-opt SPIRV-Tools)
    string(MAKE_C_IDENTIFIER "${name}" variable)
    find_library(TINKERLOOM_GLSLANG_${variable}_LIBRARY NAMES "${name}" REQUIRED)
    list(APPEND tinkerloom_glslang_libraries "${TINKERLOOM_GLSLANG_${variable}_LIBRARY}")
endforeach()
add_library(tinkerloom_glslang INTERFACE)
target_include_directories(tinkerloom_glslang SYSTEM INTERFACE "${TINKERLOOM_GLSLANG_INCLUDE_DIR}")
# The static libraries refer to one another in both directions: link them as a group.
target_link_libraries(tinkerloom_glslang INTERFACE
    "-Wl,--start-group" ${tinkerloom_glslang_libraries} "-Wl,--end-group" Threads::Threads)
