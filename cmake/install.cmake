# Installs the libraries, their headers and their data, with a CMake package (find_package(VekGfx)) and a pkg-config
# file (vekgfx) for hosts that build against them.
#
# The folders are fixed, not those of the distribution: the platform layer looks for its data in ../share/vekgfx from
# its own file, so an installation works under any prefix, also after it has been moved. The package files find the
# rest from where they lie, for the same reason.

include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_LIBDIR lib)
set(CMAKE_INSTALL_INCLUDEDIR include)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VekGfx)

# The public headers are C++20.
target_compile_features(VekGfx INTERFACE cxx_std_20)
target_compile_features(VekPlatform INTERFACE cxx_std_20)
set_target_properties(VekGfx VekPlatform PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS VekGfx VekPlatform EXPORT VekGfxTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/ platform/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY data/ ${PROJECT_BINARY_DIR}/Shaders DESTINATION share/vekgfx)

install(EXPORT VekGfxTargets NAMESPACE VekGfx:: DESTINATION ${package_dir})
configure_package_config_file(cmake/package/VekGfxConfig.cmake.in ${PROJECT_BINARY_DIR}/package/VekGfxConfig.cmake
    INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/VekGfxConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/VekGfxConfig.cmake ${PROJECT_BINARY_DIR}/package/VekGfxConfigVersion.cmake
    cmake/package/skia_target.cmake DESTINATION ${package_dir})

# Skia's library may lie in any of the folders that skia_target.cmake searches.
cmake_path(GET skia_library PARENT_PATH skia_library_dir)
configure_file(cmake/package/vekgfx.pc.in ${PROJECT_BINARY_DIR}/package/vekgfx.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/vekgfx.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
