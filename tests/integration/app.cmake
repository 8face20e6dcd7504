# Integration tests of the app area: the trevalo program in a real window under Xvfb against
# TigerVNC's Xvnc, compared with the headless backend's pictures of the same state.
add_executable(trevalo_program_test ${CMAKE_CURRENT_LIST_DIR}/trevalo_program_test.cpp)
target_link_libraries(trevalo_program_test PRIVATE trevalo_shell cascade_headless
    trevalo_fakeserver trevalo_launchers trevalo_wayland GTest::gtest_main)
target_compile_definitions(trevalo_program_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}"
    TREVALO="$<TARGET_FILE:trevalo>" TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>")
add_dependencies(trevalo_program_test trevalo trevalo-servers)
gtest_discover_tests(trevalo_program_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 180)
