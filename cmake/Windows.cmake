# qorda_windowed(<target>): the executable opens no console and carries the program's icon.
function(qorda_windowed target)
    cmake_path(SET icon NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/images/qorda.ico")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    file(CONFIGURE OUTPUT "${script}" CONTENT "#pragma code_page(65001)\nIDI_ICON1 ICON \"${icon}\"\n")
    target_sources(${target} PRIVATE "${script}")

    # MinGW starts a windowed program at `main` by itself. Qt's entry point would turn that name into a macro,
    # and with it our namespace `main`.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON qt_no_entrypoint ON)
endfunction()
