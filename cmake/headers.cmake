# Compiles every public header on its own, so that each includes or declares what it uses. The headers are found
# afresh at each build, so new ones are covered without a list to keep.

file(GLOB_RECURSE public_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/platform/include/*.h)

set(header_units)
foreach(header ${public_headers})
    # The name as a host includes it: vekgfx/... or vekplatform/...
    string(REGEX REPLACE "^(platform/)?include/" "" included ${header})
    set(unit ${PROJECT_BINARY_DIR}/header_check/${included}.cpp)
    # Twice, so that a header without a guard fails too.
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${included}\"\n#include \"${included}\"\n")
    list(APPEND header_units ${unit})
endforeach()

add_library(header_check OBJECT ${header_units})
target_link_libraries(header_check PRIVATE vekgfx_headers)
