# Defines Skia::Skia: the installation in VEKGFX_SKIA_DIR, by default the one that scripts/setup makes.

set(VEKGFX_SKIA_DIR "$ENV{VEKGFX_SKIA_DIR}" CACHE PATH "A Skia folder with include/core and the shared libskia")

set(skia_dir "${VEKGFX_SKIA_DIR}")
if(NOT skia_dir)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/skia/make --where
        OUTPUT_VARIABLE skia_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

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
