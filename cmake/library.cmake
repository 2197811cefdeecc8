# vekgfx_add_library(Name prefix) compiles every source below the current folder once, as prefix_objects, and makes
#   Name            the shared library, which exports only the marked interface, and
#   prefix_static   the same objects for the tests and benchmarks that reach inside.
function(vekgfx_add_library name prefix)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    add_library(${prefix}_objects OBJECT ${sources})
    target_include_directories(${prefix}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

    add_library(${name} SHARED)
    target_link_libraries(${name} PRIVATE ${prefix}_objects)
    # Once loaded it stays: idle OpenMP threads and state that lasts for the process would outlive its code.
    set(exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
    target_link_options(${name} PRIVATE
        LINKER:-z,nodelete LINKER:-Bsymbolic-functions LINKER:--version-script=${exports})
    # Every symbol must be found when the library is linked, but for those of a sanitizer whose run-time only the
    # programs hold.
    if(NOT VEKGFX_SANITIZER_IN_PROGRAMS)
        target_link_options(${name} PRIVATE LINKER:-z,defs)
    endif()
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} LINK_DEPENDS ${exports})

    add_library(${prefix}_static STATIC EXCLUDE_FROM_ALL)
    target_link_libraries(${prefix}_static PUBLIC ${prefix}_objects)
endfunction()
