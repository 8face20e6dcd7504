# Unit tests of the password cryptography, the settings store, the preferences and the
# VNC Authentication exchange.
trevalo_unit_test(d3des_test trevalo_password)
trevalo_unit_test(vncauth_test trevalo_password)
trevalo_unit_test(CascadeSettings_test cascade_base)
trevalo_unit_test(VncPrefs_test trevalo_prefs)
target_compile_definitions(VncPrefs_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
trevalo_unit_test(rfbproto_auth_test trevalo_viewer trevalo_fakeserver trevalo_prefs)
target_compile_definitions(rfbproto_auth_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
trevalo_unit_test(trevalo_servers_test trevalo_prefs trevalo_target_command)
target_compile_definitions(trevalo_servers_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}"
    TREVALO_SERVERS_PATH="$<TARGET_FILE:trevalo-servers>")
add_dependencies(trevalo_servers_test trevalo-servers)
