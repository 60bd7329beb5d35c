# Compiler settings for every target of the project. None of them is passed on to a host.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

find_program(VISTRANE_CCACHE ccache)
if(VISTRANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VISTRANE_CCACHE})
endif()

# Fused multiply-adds would make stored coordinates depend on the processor.
add_compile_options(-Wall -Wextra -ffp-contract=off)
# With this analysis GCC 12 can take a function not to read an object that it passes on by value. It then frees the
# caller's frame before the call, and the test of two selection volumes for overlap reads garbage.
add_compile_options($<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-fno-ipa-modref>)
# Clang 19 warns of a deprecated call inside libstdc++ 12's own std::stable_sort. GCC still reports any of ours.
add_compile_options($<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-declarations>)
if(VISTRANE_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

if(VISTRANE_SANITIZERS)
    add_compile_options(-fsanitize=${VISTRANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VISTRANE_SANITIZERS})
endif()
