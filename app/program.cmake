# The front end: the main loop, the timer thread, the main window, the settings dialog and
# start-up, written against the platform layer (tinkerloom_app), and the desktop program that
# puts it on the real backends.
add_library(tinkerloom_app STATIC
    command_line.cpp
    main_menu.cpp
    main_window.cpp
    platform_tick_counter.cpp
    run_loop.cpp
    settings_dialog.cpp
    startup.cpp
    timer_thread.cpp
)
target_link_libraries(tinkerloom_app PUBLIC
    tinkerloom_pacing tinkerloom_core tinkerloom_platform_window tinkerloom_platform_system)
target_compile_definitions(tinkerloom_app PRIVATE TINKERLOOM_VERSION="${PROJECT_VERSION}")
tinkerloom_warnings(tinkerloom_app)

if(TARGET tinkerloom_render AND TARGET tinkerloom_platform_desktop)
    add_library(tinkerloom_desktop STATIC desktop_program.cpp renderer_device_resources.cpp)
    target_link_libraries(tinkerloom_desktop PUBLIC
        tinkerloom_app tinkerloom_render tinkerloom_platform_desktop)
    tinkerloom_warnings(tinkerloom_desktop)

    if(WIN32)
        # A GUI program entered at wWinMain, with its icon, version record and manifest.
        get_property(tinkerloom_windows_resources GLOBAL PROPERTY TINKERLOOM_WINDOWS_RESOURCES)
        add_executable(tinkerloom WIN32 main_windows.cpp ${tinkerloom_windows_resources})
        if(MINGW)
            target_link_options(tinkerloom PRIVATE -municode)
        endif()
        install(TARGETS tinkerloom RUNTIME DESTINATION .)
    else()
        add_executable(tinkerloom main.cpp)
        install(TARGETS tinkerloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    target_link_libraries(tinkerloom PRIVATE tinkerloom_desktop)
    tinkerloom_warnings(tinkerloom)
endif()
