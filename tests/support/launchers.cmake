# Launchers of real servers and displays for integration tests, and the test desktop they show.
find_package(PNG REQUIRED)
find_package(X11 REQUIRED)

add_executable(trevalo-test-desktop test_desktop.cpp desktop_pattern.cpp)
target_link_libraries(trevalo-test-desktop PRIVATE X11::X11)

add_library(trevalo_launchers STATIC
    child_process.cpp
    listen_wait.cpp
    x_display.cpp
    vnc_servers.cpp
    xwd_capture.cpp
    rgb565_image.cpp
    x_cursor.cpp
    process_cpu.cpp
    counting_proxy.cpp
    security_relay.cpp
)
target_include_directories(trevalo_launchers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(trevalo_launchers PRIVATE
    TREVALO_TEST_DESKTOP="$<TARGET_FILE:trevalo-test-desktop>")
target_link_libraries(trevalo_launchers PUBLIC trevalo_scratch PNG::PNG Threads::Threads PRIVATE
    X11::X11 X11::Xfixes)
add_dependencies(trevalo_launchers trevalo-test-desktop)

# wayvnc on a headless sway; its background is written with the snapshot tool's PNG writer.
add_library(trevalo_wayland STATIC wayland_vnc.cpp desktop_pattern.cpp)
target_link_libraries(trevalo_wayland PUBLIC trevalo_launchers PRIVATE trevalo_snapshot_parts)
