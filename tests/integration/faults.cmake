# Application faults: a server that dies or comes back, a dead link, a quit signal, Exit while
# the server is silent.
add_executable(app_faults_test ${CMAKE_CURRENT_LIST_DIR}/app_faults_test.cpp)
target_link_libraries(app_faults_test PRIVATE trevalo_fakeserver trevalo_launchers
    GTest::gtest_main)
target_compile_definitions(app_faults_test PRIVATE TREVALO="$<TARGET_FILE:trevalo>"
    TREVALO_APP_ID="${TREVALO_APP_ID}")
add_dependencies(app_faults_test trevalo)
gtest_discover_tests(app_faults_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 240)

# The program's own output never stops it: either stream into a full pipe or a paused terminal.
add_executable(stalled_output_test ${CMAKE_CURRENT_LIST_DIR}/stalled_output_test.cpp)
target_link_libraries(stalled_output_test PRIVATE trevalo_fakeserver trevalo_launchers
    GTest::gtest_main)
target_compile_definitions(stalled_output_test PRIVATE TREVALO="$<TARGET_FILE:trevalo>")
add_dependencies(stalled_output_test trevalo)
gtest_discover_tests(stalled_output_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 120)
