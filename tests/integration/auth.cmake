# Integration tests of the auth area: VNC Authentication against real servers, with the
# password from a file, the store (written by trevalo-servers) and the terminal prompt.
trevalo_snapshot_test(vnc_auth_test trevalo_launchers)
target_compile_definitions(vnc_auth_test PRIVATE TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>"
    TREVALO_APP_ID="${TREVALO_APP_ID}")
add_dependencies(vnc_auth_test trevalo-servers)

# The RFB 3.8 retry and VeNCrypt X509Plain against wayvnc on a headless sway.
trevalo_snapshot_test(wayvnc_test trevalo_wayland trevalo_tlsserver)
target_compile_definitions(wayvnc_test PRIVATE TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>")
add_dependencies(wayvnc_test trevalo-servers)

# VeNCrypt against Xvnc: TLSVnc, X509Vnc with a certificate the test makes, VncAuth in 3.8.
trevalo_snapshot_test(vencrypt_servers_test trevalo_launchers trevalo_tlsserver)
target_compile_definitions(vencrypt_servers_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
# A relay that strips the encrypted types and cuts the link: trevalo-snapshot and the real window
# against Xvnc.
trevalo_snapshot_test(downgrade_test trevalo_launchers trevalo_tlsserver)
target_compile_definitions(downgrade_test PRIVATE TREVALO="$<TARGET_FILE:trevalo>")
add_dependencies(downgrade_test trevalo)
