# The libraries that the engine and the platform layer call; scripts/setup installs them.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(PlatformLibraries REQUIRED IMPORTED_TARGET
    fontconfig freetype2 harfbuzz lcms2 libjpeg libpng pugixml zlib)
