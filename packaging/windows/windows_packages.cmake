# The Windows packages, made by the build's "package" target (CPack): a portable zip of the
# program's folder (tinkerloom.exe, the headless tinkerloom-run.exe beside it, shaders.fx,
# demo.ch8, README.txt, NOTICE.txt, and the licence of the program database the table of known
# programs is made from) and an installer made by NSIS (Debian's makensis) that adds a Start
# menu entry and an uninstaller and opens .ch8, .sc8 and .mc8 files with Tinkerloom.

# The program database's licence goes wherever the table made from it goes.
set(tinkerloom_database_licence "${CMAKE_CURRENT_BINARY_DIR}/program-database-LICENSE.txt")
configure_file("${PROJECT_SOURCE_DIR}/resources/program-database/LICENSE"
               "${tinkerloom_database_licence}" @ONLY NEWLINE_STYLE CRLF)
install(FILES "${tinkerloom_database_licence}" DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME "Tinkerloom")
set(CPACK_PACKAGE_VENDOR "Tinkerloom")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "interpreter for CHIP-8, SUPER-CHIP, MEGA-CHIP and XO-CHIP programs")
set(CPACK_PACKAGE_FILE_NAME "tinkerloom-${PROJECT_VERSION}-windows-x64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tinkerloom")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tinkerloom")
# Start menu: Tinkerloom.lnk for tinkerloom.exe.
set(CPACK_PACKAGE_EXECUTABLES "tinkerloom" "Tinkerloom")
set(CPACK_STRIP_FILES ON)

get_property(tinkerloom_windows_icon GLOBAL PROPERTY TINKERLOOM_WINDOWS_ICON)
set(CPACK_NSIS_PACKAGE_NAME "Tinkerloom")
set(CPACK_NSIS_DISPLAY_NAME "Tinkerloom ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_INSTALLED_ICON_NAME "tinkerloom.exe")
set(CPACK_NSIS_MUI_ICON "${tinkerloom_windows_icon}")
set(CPACK_NSIS_MUI_UNIICON "${tinkerloom_windows_icon}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for the 64-bit program (Wine without its 32-bit part runs it too).
set(CPACK_NSIS_EXECUTABLE "${CMAKE_CURRENT_SOURCE_DIR}/windows/makensis_amd64.sh")

# The licence page shows the Windows notice (resources/windows/NOTICE.txt), the file the
# packages carry beside the program: the Debian copyright file describes the Linux build.
get_property(tinkerloom_windows_notice GLOBAL PROPERTY TINKERLOOM_WINDOWS_NOTICE)
set(CPACK_RESOURCE_FILE_LICENSE "${tinkerloom_windows_notice}")

# The file types, the version resource and the installed size, written in files of their own
# so that no backslash or quote needs escaping here.
set(tinkerloom_nsis_defines "${CMAKE_CURRENT_BINARY_DIR}/installer_defines.nsh")
set(tinkerloom_nsis_install "${CMAKE_CURRENT_BINARY_DIR}/file_types_install.nsh")
set(tinkerloom_nsis_size "${CMAKE_CURRENT_BINARY_DIR}/installed_size.nsh")
set(tinkerloom_nsis_uninstall "${CMAKE_CURRENT_BINARY_DIR}/file_types_uninstall.nsh")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/installer_defines.nsh.in"
               "${tinkerloom_nsis_defines}" @ONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/file_types_install.nsh"
               "${tinkerloom_nsis_install}" COPYONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/installed_size.nsh"
               "${tinkerloom_nsis_size}" COPYONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/file_types_uninstall.nsh"
               "${tinkerloom_nsis_uninstall}" COPYONLY)
set(CPACK_NSIS_DEFINES "!include \\\"${tinkerloom_nsis_defines}\\\"")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "!include \\\"${tinkerloom_nsis_install}\\\"\n!include \\\"${tinkerloom_nsis_size}\\\"")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include \\\"${tinkerloom_nsis_uninstall}\\\"")

include(CPack)
