# qorda_windowed(<target>): the executable opens no console and carries the program's icon and, in a project
# with a version, its name and version.
function(qorda_windowed target)
    cmake_path(SET icon NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../resources/images/qorda.ico")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    set(resources "#pragma code_page(65001)\nIDI_ICON1 ICON \"${icon}\"\n")
    if(PROJECT_VERSION)
        string(REPLACE "." "," numbers "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
        string(APPEND resources "
1 VERSIONINFO
FILEVERSION ${numbers}
PRODUCTVERSION ${numbers}
FILEOS 0x40004
FILETYPE 0x1
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040904B0\"
        BEGIN
            VALUE \"FileDescription\", \"${PROJECT_NAME}\"
            VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
            VALUE \"InternalName\", \"${target}\"
            VALUE \"OriginalFilename\", \"${target}.exe\"
            VALUE \"ProductName\", \"${PROJECT_NAME}\"
            VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
            VALUE \"Comments\", \"${PROJECT_DESCRIPTION}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x409, 1200
    END
END
")
    endif()
    file(CONFIGURE OUTPUT "${script}" CONTENT "${resources}")
    target_sources(${target} PRIVATE "${script}")

    # MinGW starts a windowed program at `main` by itself. Qt's entry point would turn that name into a macro,
    # and with it our namespace `main`.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON qt_no_entrypoint ON)
endfunction()
