# Unit tests of the platform area. Some reach into the core's own headers (the window tree,
# the compositor), so the core folder is on their include path.
trevalo_unit_test(CascadeString_test cascade_base)
trevalo_unit_test(CascadeFile_test cascade_base)
trevalo_unit_test(CascadePrintable_test cascade_base)
trevalo_unit_test(CascadeGLibLog_test THREADS cascade_base GTest::gmock)
target_include_directories(CascadeGLibLog_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/core)
foreach(name CascadeGeometry_test CascadeWindow_test CascadeNavigation_test CascadeBitmap_test CascadeCompose_test
        CascadeSpinnerWidget_test VideoScaler_test CascadeScreen_test CascadePlatformSettings_test
        CascadePlatformSettingsReadme_test
        CascadeFont_test HeadlessBackend_test CascadeVideoPlane_test CascadeFramePacer_test)
    trevalo_unit_test(${name} cascade_core cascade_headless)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/core)
endforeach()
foreach(name CascadeApp_test CascadeVideoDamage_test)
    trevalo_unit_test(${name} THREADS cascade_core cascade_headless)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/core)
endforeach()
target_compile_definitions(CascadePlatformSettingsReadme_test
    PRIVATE TREVALO_README_PATH="${PROJECT_SOURCE_DIR}/README.md")
trevalo_unit_test(SdlKeyMap_test cascade_sdl)
trevalo_unit_test(SdlScreenshotPath_test cascade_sdl trevalo_launchers)
trevalo_unit_test(SdlConsole_test cascade_sdl)
trevalo_unit_test(SdlLogOutput_test THREADS cascade_sdl)
trevalo_unit_test(EvdevInputSource_test THREADS cascade_evdev)
