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

if(TINKERLOOM_BUILD_GUI AND TARGET tinkerloom_render AND TARGET tinkerloom_platform_gpu_opengl
   AND TARGET tinkerloom_platform_window_qt)
    add_library(tinkerloom_desktop STATIC desktop_program.cpp renderer_device_resources.cpp)
    target_link_libraries(tinkerloom_desktop PUBLIC
        tinkerloom_app tinkerloom_render tinkerloom_platform_gpu_opengl
        tinkerloom_platform_window_qt)
    tinkerloom_warnings(tinkerloom_desktop)

    add_executable(tinkerloom main.cpp)
    target_link_libraries(tinkerloom PRIVATE tinkerloom_desktop)
    tinkerloom_warnings(tinkerloom)
    install(TARGETS tinkerloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
