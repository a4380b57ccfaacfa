set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# What the programs of a cross build put before a path of the build machine to reach it: under Wine the drive Z:
# is the root of the file system.
if(CMAKE_CROSSCOMPILING AND WIN32)
    set(QORDA_BUILD_MACHINE_ROOT "Z:")
endif()

# A thread of Windows has the stack that the executable asks for, by default 1 MiB. A script nests up to 200
# calls of Lua's library, some with frames of 9 KiB, besides the program's own frames.
if(WIN32)
    add_link_options(-Wl,--stack,8388608)
endif()

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Designated initialisers leave out members on purpose.
add_compile_options(-Wall -Wextra -Wpedantic $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                    $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual> -Werror -Wno-missing-field-initializers)

set(QORDA_SANITIZE "" CACHE STRING "Sanitizers to build with, such as address,undefined or thread")
if(QORDA_SANITIZE)
    add_compile_options(-fsanitize=${QORDA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # With its checks in between, GCC sees uninitialised values in the standard library that are none.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    add_link_options(-fsanitize=${QORDA_SANITIZE})
endif()

# With Clang only: every library carries the coverage that libFuzzer steers by, and the fuzz targets of
# tests/fuzz are built, each with libFuzzer's main.
option(QORDA_FUZZ "Build the fuzz targets, with Clang" OFF)
if(QORDA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# qorda_layer(<name> <source>...): the static library of one folder of source/.
function(qorda_layer name)
    add_library(qorda_${name} STATIC ${ARGN})
    target_include_directories(qorda_${name} PUBLIC "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../source")
endfunction()
