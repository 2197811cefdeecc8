# Defines Skia::Skia: the installation in VEKGFX_SKIA_DIR, by default the one that scripts/setup makes.

set(VEKGFX_SKIA_DIR "$ENV{VEKGFX_SKIA_DIR}" CACHE PATH "A Skia folder with include/core and the shared libskia")

set(skia_dir "${VEKGFX_SKIA_DIR}")
if(NOT skia_dir)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/skia/make --where
        OUTPUT_VARIABLE skia_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

include(cmake/package/skia_target.cmake)
