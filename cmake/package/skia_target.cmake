# Defines the imported target Skia::Skia from the Skia folder in `skia_dir`: one with include/core and the shared
# libskia. Both the build and an installed VekGfx package use it, so that the two agree on how Skia is compiled.

find_library(skia_library skia PATHS ${skia_dir} PATH_SUFFIXES lib out/Shared out/Release NO_DEFAULT_PATH NO_CACHE)
if(NOT skia_library OR NOT EXISTS ${skia_dir}/include/core/SkCanvas.h)
    message(FATAL_ERROR "No Skia in '${skia_dir}'. Run scripts/setup, or set VEKGFX_SKIA_DIR.")
endif()

add_library(Skia::Skia SHARED IMPORTED GLOBAL)
set_target_properties(Skia::Skia PROPERTIES
    IMPORTED_LOCATION ${skia_library}
    INTERFACE_INCLUDE_DIRECTORIES ${skia_dir}
    # The layout of Skia's classes must be that of the library, whatever our own build type is. The second name is
    # the guard of the header that would give its arrays one more member under the address sanitizer.
    INTERFACE_COMPILE_DEFINITIONS "SK_RELEASE;SkASAN_DEFINED")
