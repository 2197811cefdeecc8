# Other libraries that tests use as oracles and benchmarks as peers. The engine never links them.

pkg_check_modules(Peers REQUIRED IMPORTED_TARGET cairo polyclipping)

add_library(vekgfx_peers INTERFACE)
target_link_libraries(vekgfx_peers INTERFACE PkgConfig::Peers PkgConfig::PlatformLibraries Skia::Skia)
