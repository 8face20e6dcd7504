# Unit tests of the output streams. The streams' writers are threads of their own; a program of
# the tests' own ends while its writer is blocked.
trevalo_unit_test(dropped_text_test trevalo_streams)
trevalo_unit_test(output_streams_test THREADS trevalo_streams trevalo_target_command)
target_compile_definitions(output_streams_test
    PRIVATE TREVALO_STALLED_WRITER="$<TARGET_FILE:trevalo-stalled-writer>")
add_dependencies(output_streams_test trevalo-stalled-writer)
