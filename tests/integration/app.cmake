# Integration tests of the app area: the trevalo program in a real window under Xvfb against
# TigerVNC's Xvnc, compared with the headless backend's pictures of the same state.
add_executable(trevalo_program_test ${CMAKE_CURRENT_LIST_DIR}/trevalo_program_test.cpp)
target_link_libraries(trevalo_program_test PRIVATE trevalo_shell cascade_headless
    trevalo_fakeserver trevalo_launchers trevalo_wayland GTest::gtest_main)
target_compile_definitions(trevalo_program_test PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}"
    TREVALO="$<TARGET_FILE:trevalo>" TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>"
    TREVALO_MEMSCAN="$<TARGET_FILE:trevalo-memscan>")
add_dependencies(trevalo_program_test trevalo trevalo-servers trevalo-memscan)
gtest_discover_tests(trevalo_program_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 180)

# The ways out of a session, the questions asked on the TV, and how readable it all is: the
# trevalo program end to end (trevalo_program.h).
foreach(name trevalo_session_exit_test trevalo_tv_questions_test trevalo_contrast_test)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE trevalo_shell cascade_headless trevalo_fakeserver
        trevalo_launchers trevalo_tlsserver GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE TREVALO_APP_ID="${TREVALO_APP_ID}"
        TREVALO="$<TARGET_FILE:trevalo>" TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>")
    add_dependencies(${name} trevalo trevalo-servers)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS integration TIMEOUT 180)
endforeach()
# The stored password gone from the program's memory once it has connected.
add_executable(password_memory_test ${CMAKE_CURRENT_LIST_DIR}/password_memory_test.cpp)
target_link_libraries(password_memory_test PRIVATE trevalo_launchers GTest::gtest_main)
target_compile_definitions(password_memory_test PRIVATE TREVALO="$<TARGET_FILE:trevalo>"
    TREVALO_SERVERS="$<TARGET_FILE:trevalo-servers>"
    TREVALO_MEMSCAN="$<TARGET_FILE:trevalo-memscan>")
add_dependencies(password_memory_test trevalo trevalo-servers trevalo-memscan)
gtest_discover_tests(password_memory_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 180)
