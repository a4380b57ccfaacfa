# Provides PkgConfig::Lua: Lua 5.3 built as C, as Lua's own interpreter is, so that its errors and yields are
# jumps. A jump skips the destructors of C++ frames in between, so the C functions that Lua calls keep their
# objects out of its way (library/lua/guard.h). Debian has a package of that; elsewhere, as under MSYS2, it is
# built from Lua's sources.
set(QORDA_LUA_SOURCE_DIR "" CACHE PATH "The folder src of Lua 5.3, for a system without a package of Lua")

if(QORDA_LUA_SOURCE_DIR)
    enable_language(C)
endif()

function(qorda_build_lua folder)
    if(NOT EXISTS "${folder}/lbitlib.c" OR NOT EXISTS "${folder}/lutf8lib.c")
        message(FATAL_ERROR "QORDA_LUA_SOURCE_DIR (${folder}) is not the folder src of Lua 5.3.")
    endif()
    file(GLOB sources "${folder}/l*.c")
    list(REMOVE_ITEM sources "${folder}/lua.c" "${folder}/luac.c")

    add_library(lua STATIC ${sources})
    set_target_properties(lua PROPERTIES LINKER_LANGUAGE C)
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
        pkg_check_modules(Lua IMPORTED_TARGET lua5.3)
    endif()
    if(NOT Lua_FOUND)
        message(FATAL_ERROR "There is no Lua 5.3 (lua5.3). Install it, or unpack Lua 5.3's sources and configure "
                            "with -DQORDA_LUA_SOURCE_DIR=<its folder src>.")
    endif()
endif()
