# Compiles the GPU rasterizer's compute shaders into the build folder's Shaders/, and validates each.

find_program(GLSLANG glslangValidator REQUIRED)
find_program(SPIRV_VAL spirv-val REQUIRED)

set(shader_dir ${PROJECT_SOURCE_DIR}/src/backend/gpu/shaders)
file(GLOB_RECURSE shader_sources CONFIGURE_DEPENDS ${shader_dir}/*.comp)
file(GLOB_RECURSE shader_includes CONFIGURE_DEPENDS ${shader_dir}/*.glsl)

foreach(source ${shader_sources})
    cmake_path(GET source FILENAME name)
    set(binary ${PROJECT_BINARY_DIR}/Shaders/${name}.spv)
    add_custom_command(OUTPUT ${binary}
        COMMAND ${GLSLANG} --quiet --target-env vulkan1.1 -I${shader_dir} -o ${binary} ${source}
        COMMAND ${SPIRV_VAL} --target-env vulkan1.1 ${binary}
        DEPENDS ${source} ${shader_includes}
        COMMENT "Compiling shader ${name}")
    list(APPEND shader_binaries ${binary})
endforeach()

add_custom_target(shaders ALL DEPENDS ${shader_binaries})
