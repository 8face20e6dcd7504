# Unit tests of the app area: the application on the headless backend against a fake server.
foreach(name KeyboardLayout_test ScalerGeometry_test)
    trevalo_unit_test(${name} trevalo_shell)
endforeach()
foreach(name Keymaps_test TrevaloWindow_test TrevaloWindowVideo_test TrevaloWindowKeymaps_test
        TrevaloWindowInput_test KeyboardWindow_test ServerSelection_test TrevaloWindowConnect_test)
    trevalo_unit_test(${name} trevalo_shell cascade_headless trevalo_fakeserver trevalo_launchers
        GTest::gmock)
    target_compile_definitions(${name} PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}")
endforeach()
