# The instruction counts of ./run bench, made twice: callgrind over trevalo-decode-frames.
# Integration, since valgrind runs neither an emulated nor a sanitized program.
add_executable(instruction_count_test ${CMAKE_CURRENT_LIST_DIR}/instruction_count_test.cpp)
target_link_libraries(instruction_count_test PRIVATE trevalo_launchers GTest::gtest_main)
target_compile_definitions(instruction_count_test PRIVATE
    TREVALO_DECODE_FRAMES="$<TARGET_FILE:trevalo-decode-frames>"
    INSTRUCTION_COUNTS="${PROJECT_SOURCE_DIR}/bench/instruction_counts.sh")
add_dependencies(instruction_count_test trevalo-decode-frames)
gtest_discover_tests(instruction_count_test DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS integration TIMEOUT 300)
