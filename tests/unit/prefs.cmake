# Unit tests of the password cryptography, the settings store, the preferences and the
# VNC Authentication exchange.
trevalo_unit_test(d3des_test trevalo_viewer)
trevalo_unit_test(vncauth_test trevalo_viewer)
trevalo_unit_test(CascadeSettings_test cascade_base)
trevalo_unit_test(VncPrefs_test trevalo_viewer trevalo_prefs)
target_compile_definitions(VncPrefs_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
trevalo_unit_test(rfbproto_auth_test trevalo_viewer trevalo_fakeserver trevalo_prefs)
target_compile_definitions(rfbproto_auth_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
