find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network Widgets)
find_package(CURL 7.85 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PkgConfig REQUIRED)

# The C++ build of Lua: its errors are exceptions, which run destructors on their way out.
pkg_check_modules(Lua REQUIRED IMPORTED_TARGET lua5.3-c++)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
