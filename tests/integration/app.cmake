# Integration tests of the app area: the trevalo program in a real window under Xvfb against
# TigerVNC's Xvnc, compared with the headless backend's pictures of the same state.
add_executable(trevalo_program_test ${CMAKE_CURRENT_LIST_DIR}/trevalo_program_test.cpp)
target_include_directories(trevalo_program_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(trevalo_program_test PRIVATE trevalo_shell cascade_headless
    trevalo_fakeserver trevalo_launchers GTest::gtest_main)
target_compile_definitions(trevalo_program_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}"
    TREVALO="$<TARGET_FILE:trevalo>" TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>")
add_dependencies(trevalo_program_test trevalo trevalo-servers)
gtest_discover_tests(trevalo_program_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 180)

# trevalo-figures prints the program's start, key and idle figures; a measurement, not a test.
find_package(X11 REQUIRED)
add_executable(trevalo-figures ${CMAKE_CURRENT_LIST_DIR}/trevalo_figures.cpp)
target_include_directories(trevalo-figures PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(trevalo-figures PRIVATE trevalo_fakeserver trevalo_viewer trevalo_prefs
    trevalo_launchers X11::X11 X11::Xtst GTest::gtest)
target_compile_definitions(trevalo-figures PRIVATE TREVALO="$<TARGET_FILE:trevalo>")
add_dependencies(trevalo-figures trevalo)
