# Unit tests of the app area: the application on the headless backend against a fake server.
foreach(name KeyboardLayout_test ScalerGeometry_test ConnectNotices_test)
    trevalo_unit_test(${name} trevalo_shell)
endforeach()
foreach(name Keymaps_test TrevaloWindow_test TrevaloWindowVideo_test TrevaloWindowKeymaps_test
        TrevaloWindowInput_test KeyboardWindow_test ServerSelection_test
        ServerSelectionEdits_test PasswordDialog_test LocalPointer_test TrevaloWindowConnect_test
        TvPassword_test TrustDialog_test LoginDialog_test SessionMenu_test TrevaloApp_test UiLayout_test)
    trevalo_unit_test(${name} THREADS trevalo_shell cascade_headless trevalo_fakeserver
        trevalo_launchers GTest::gmock)
    target_compile_definitions(${name} PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
endforeach()
# The command-line check, and the trevalo program run without a display.
trevalo_unit_test(CommandLine_test trevalo_shell trevalo_fakeserver trevalo_launchers
    trevalo_target_command)
target_compile_definitions(CommandLine_test PRIVATE TREVALO_PATH="$<TARGET_FILE:trevalo>")
add_dependencies(CommandLine_test trevalo)
