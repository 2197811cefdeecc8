# Installs the libraries, their headers and their data.
#
# The folders are fixed, not those of the distribution: the platform layer looks for its data in ../share/vekgfx from
# its own file, so an installation works under any prefix, also after it has been moved.

set_target_properties(VekGfx VekPlatform PROPERTIES INSTALL_RPATH "$ORIGIN" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS VekGfx VekPlatform LIBRARY DESTINATION lib)
install(DIRECTORY include/ platform/include/ DESTINATION include)
install(DIRECTORY data/ ${PROJECT_BINARY_DIR}/Shaders DESTINATION share/vekgfx)
