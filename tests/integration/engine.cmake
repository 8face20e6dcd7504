# Integration tests of the engine area: trevalo-snapshot against real servers and the fake one.
function(trevalo_snapshot_test name)
    add_executable(${name} ${name}.cpp snapshot_runner.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE TREVALO_SNAPSHOT="$<TARGET_FILE:trevalo-snapshot>"
        TREVALO_APP_ID="${TREVALO_APP_ID}")
    add_dependencies(${name} trevalo-snapshot)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS integration TIMEOUT 120)
endfunction()

trevalo_snapshot_test(snapshot_servers_test trevalo_launchers trevalo_fakeserver)
trevalo_snapshot_test(snapshot_exit_test trevalo_launchers trevalo_fakeserver)
# Tight against Xvnc, x11vnc, QEMU and wayvnc, lossless and with JPEG.
trevalo_snapshot_test(tight_servers_test trevalo_launchers trevalo_wayland)
