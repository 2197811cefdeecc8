# Language level, warnings, sanitizers and the tools that keep rebuilds short.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# Geometry must round alike on every machine, so no fused multiply-add.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffp-contract=off -fno-semantic-interposition)
if(VEKGFX_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()
# Before gcc 13 the standard library's std::stable_sort calls std::get_temporary_buffer, which it marks deprecated
# itself, and clang blames that on our code. gcc still reports our own use of what is deprecated.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    include(CheckCXXSourceCompiles)
    check_cxx_source_compiles("#include <version>
        #if defined(__GLIBCXX__) && _GLIBCXX_RELEASE < 13
        #error
        #endif
        int main() {}" VEKGFX_STANDARD_LIBRARY_DEPRECATES_CLEANLY)
    if(NOT VEKGFX_STANDARD_LIBRARY_DEPRECATES_CLEANLY)
        add_compile_options(-Wno-deprecated-declarations)
    endif()
endif()

if(VEKGFX_SANITIZE)
    # Skia has no run-time type information, which the vptr check needs.
    set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr -fno-sanitize-recover=all)
    add_compile_options(${sanitizers} -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
    # clang links the sanitizer's run-time into each program, gcc loads it as a library of its own. Ours are built
    # as gcc does, so that the libraries find its symbols when they are linked, and allocation functions that a
    # test puts in front of the standard ones find the sanitizer's behind them. The fuzzers keep clang's way.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT VEKGFX_BUILD_FUZZERS)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
            OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(runtime_dir "${runtime}" DIRECTORY)
        add_link_options(-shared-libsan LINKER:-rpath,${runtime_dir})
    endif()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VEKGFX_BUILD_FUZZERS AND (VEKGFX_SANITIZE OR VEKGFX_SANITIZE_THREAD))
    set(VEKGFX_SANITIZER_IN_PROGRAMS ON)
endif()

# The thread sanitizer cannot share a process with the address sanitizer.
if(VEKGFX_SANITIZE_THREAD)
    if(VEKGFX_SANITIZE)
        message(FATAL_ERROR "VEKGFX_SANITIZE and VEKGFX_SANITIZE_THREAD exclude each other")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Clang's source-based coverage, for reading which lines the tests run.
if(VEKGFX_COVERAGE)
    add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
    add_link_options(-fprofile-instr-generate)
endif()

# The fuzzers' coverage counters go into every object; only the fuzz programs link the fuzzer's own main.
if(VEKGFX_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE ccache)
if(CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# The static archives never leave the build folder, so they only list their objects.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "")
