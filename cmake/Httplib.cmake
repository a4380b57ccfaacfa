# Provides PkgConfig::Httplib, the web server of the tests and of the sample, when the machine has it. Debian's
# build keeps the library's body in a shared library of its own, so a cross build takes the whole header from
# its prefix instead.
if(TARGET PkgConfig::Httplib)
    return()
endif()

if(CMAKE_CROSSCOMPILING)
    find_path(HTTPLIB_INCLUDE_DIR httplib.h)
    find_package(OpenSSL COMPONENTS SSL)
    if(HTTPLIB_INCLUDE_DIR AND OpenSSL_FOUND)
        add_library(httplib INTERFACE)
        target_include_directories(httplib SYSTEM INTERFACE "${HTTPLIB_INCLUDE_DIR}")
        target_compile_definitions(httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
        target_link_libraries(httplib INTERFACE OpenSSL::SSL $<$<PLATFORM_ID:Windows>:ws2_32 crypt32>)
        add_library(PkgConfig::Httplib ALIAS httplib)
    endif()
else()
    find_package(PkgConfig)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(Httplib IMPORTED_TARGET GLOBAL cpp-httplib)
    endif()
endif()
