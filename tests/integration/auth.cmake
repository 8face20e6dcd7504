# Integration tests of the auth area: VNC Authentication against real servers, with the
# password from a file, the store (written by trevalo-servers) and the terminal prompt.
trevalo_snapshot_test(vnc_auth_test trevalo_launchers)
target_compile_definitions(vnc_auth_test PRIVATE TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>"
    TREVALO_APP_ID="${TREVALO_APP_ID}")
add_dependencies(vnc_auth_test trevalo-servers)

# The RFB 3.8 retry against wayvnc on a headless sway.
trevalo_snapshot_test(wayvnc_test trevalo_wayland)
