# Provides PkgConfig::Lua: Lua 5.3 compiled as C++, so that its errors are exceptions, which run destructors on
# their way out. Debian has a package of that; elsewhere, as under MSYS2, it is built from Lua's sources.
set(QORDA_LUA_SOURCE_DIR "" CACHE PATH "The folder src of Lua 5.3, for a system without a C++ build of Lua")

function(qorda_build_lua folder)
    if(NOT EXISTS "${folder}/lbitlib.c" OR NOT EXISTS "${folder}/lutf8lib.c")
        message(FATAL_ERROR "QORDA_LUA_SOURCE_DIR (${folder}) is not the folder src of Lua 5.3.")
    endif()
    file(GLOB sources RELATIVE "${folder}" "${folder}/l*.c")
    list(REMOVE_ITEM sources lua.c luac.c)

    # The functions keep their C names, as in Debian's build and as lua.hpp declares them.
    add_library(lua STATIC)
    foreach(source IN LISTS sources)
        set(wrapper "${CMAKE_BINARY_DIR}/lua/${source}pp")
        file(CONFIGURE OUTPUT "${wrapper}" CONTENT "extern \"C\" {\n#include <${source}>\n}\n")
        target_sources(lua PRIVATE "${wrapper}")
    endforeach()
    target_include_directories(lua SYSTEM PUBLIC "${folder}")
    target_compile_definitions(lua PUBLIC LUA_COMPAT_5_2 PRIVATE $<$<NOT:$<PLATFORM_ID:Windows>>:LUA_USE_POSIX>)
    target_compile_options(lua PRIVATE -w)
    add_library(PkgConfig::Lua ALIAS lua)
endfunction()

if(QORDA_LUA_SOURCE_DIR)
    qorda_build_lua("${QORDA_LUA_SOURCE_DIR}")
else()
    find_package(PkgConfig)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(Lua IMPORTED_TARGET lua5.3-c++)
    endif()
    if(NOT Lua_FOUND)
        message(FATAL_ERROR "There is no C++ build of Lua 5.3 (lua5.3-c++). Install one, or unpack Lua 5.3's "
                            "sources and configure with -DQORDA_LUA_SOURCE_DIR=<its folder src>.")
    endif()
endif()
