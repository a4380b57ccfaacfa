include(GNUInstallDirs)

install(TARGETS qorda)
install(FILES README.md docs/formats.md DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/qorda")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

install(FILES packaging/qorda-mod-manager.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES resources/images/qorda.png DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorda)
set(CPACK_PACKAGE_CONTACT "The QORDA authors <maintainers@qorda.example>")
set(CPACK_PACKAGE_DESCRIPTION "Installs, updates, configures and backs up the mods of the game Velmora,\nfrom archives or from online repositories.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries are found from the executable; the rest is what it runs or loads. An older 7-Zip would
# write through the links in an archive.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full (>= 16.02+really25.01), qt6-qpa-plugins, xdg-utils, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "p7zip-rar")
include(CPack)
