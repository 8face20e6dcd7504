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
    qemu_vnc.cpp
)
target_include_directories(trevalo_launchers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# QEMU's guest: a boot sector of our own, assembled with binutils.
set(photo_boot ${CMAKE_CURRENT_BINARY_DIR}/photo_boot.img)
add_custom_command(OUTPUT ${photo_boot}
    COMMAND as --32 -o photo_boot.o ${CMAKE_CURRENT_SOURCE_DIR}/photo_boot.S
    COMMAND ld -m elf_i386 -Ttext 0x7c00 --oformat binary -o ${photo_boot} photo_boot.o
    DEPENDS photo_boot.S
    COMMENT "Assembling QEMU's boot sector")
add_custom_target(trevalo_photo_boot DEPENDS ${photo_boot})
target_compile_definitions(trevalo_launchers PRIVATE
    TREVALO_TEST_DESKTOP="$<TARGET_FILE:trevalo-test-desktop>" TREVALO_PHOTO_BOOT="${photo_boot}")
target_link_libraries(trevalo_launchers PUBLIC trevalo_scratch PNG::PNG Threads::Threads PRIVATE
    X11::X11 X11::Xfixes)
add_dependencies(trevalo_launchers trevalo-test-desktop trevalo_photo_boot)

# wayvnc on a headless sway; its background is written with the snapshot tool's PNG writer.
add_library(trevalo_wayland STATIC wayland_vnc.cpp desktop_pattern.cpp)
target_link_libraries(trevalo_wayland PUBLIC trevalo_launchers PRIVATE trevalo_snapshot_parts)
