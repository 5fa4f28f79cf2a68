# Shaders are GLSL files that hold both stages of one shader: the vertex stage
# inside `#ifdef VERTEX_SHADER`, the fragment stage inside `#ifdef
# FRAGMENT_SHADER`, each with a `main` that becomes the entry point vs_main or
# fs_main. They are compiled to SPIR-V at build time and embedded.
#
#   hv_add_shaders(<target> <file.glsl>...)
#
# For dir/name.glsl (relative to the repository root) the target can include
# "dir/name.glsl.h", which declares
#   extern const horavanta::platform::gpu::ShaderCode horavanta::shaders::name_shader;
# The target must link hv_platform_gpu.
function(hv_add_shaders target)
  set(generated_root ${PROJECT_BINARY_DIR}/generated)
  foreach(file ${ARGN})
    get_filename_component(source ${file} ABSOLUTE)
    get_filename_component(name ${source} NAME_WE)
    string(MAKE_C_IDENTIFIER ${name} identifier)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(relative_dir ${relative} DIRECTORY)
    set(out_dir ${generated_root}/${relative_dir})
    set(vertex ${out_dir}/${name}.vert.inc)
    set(fragment ${out_dir}/${name}.frag.inc)
    add_custom_command(OUTPUT ${vertex}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${GLSLANG_VALIDATOR} --quiet -V -S vert -DVERTEX_SHADER -e vs_main --source-entrypoint main
              --vn ${identifier}_vertex -o ${vertex} ${source}
      DEPENDS ${source}
      COMMENT "Compiling the vertex stage of ${relative}"
      VERBATIM)
    add_custom_command(OUTPUT ${fragment}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${GLSLANG_VALIDATOR} --quiet -V -S frag -DFRAGMENT_SHADER -e fs_main --source-entrypoint main
              --vn ${identifier}_fragment -o ${fragment} ${source}
      DEPENDS ${source}
      COMMENT "Compiling the fragment stage of ${relative}"
      VERBATIM)
    file(CONFIGURE OUTPUT ${out_dir}/${name}.glsl.h CONTENT "#pragma once

// Generated from ${relative} by hv_add_shaders.

#include \"platform/gpu/gpu.h\"

namespace horavanta::shaders {

// SPIR-V of both stages, with the entry points vs_main and fs_main.
extern const platform::gpu::ShaderCode ${identifier}_shader;

}
" @ONLY)
    file(CONFIGURE OUTPUT ${out_dir}/${name}.glsl.cpp CONTENT "// Generated from ${relative} by hv_add_shaders.

#include <stdint.h>

#include \"${relative}.h\"

namespace horavanta::shaders {

namespace {
#include \"${name}.vert.inc\"
#include \"${name}.frag.inc\"
}

const platform::gpu::ShaderCode ${identifier}_shader { ${identifier}_vertex, ${identifier}_fragment };

}
" @ONLY)
    target_sources(${target} PRIVATE ${out_dir}/${name}.glsl.cpp ${vertex} ${fragment})
  endforeach()
  target_include_directories(${target} PUBLIC ${generated_root})
endfunction()
