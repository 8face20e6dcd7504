# Unit tests of the viewer area. The fake server brings the engine's own headers and the
# preferences' store half of a delegate.
foreach(name args_test rfbproto_setup_test jpeg_quality_test)
    trevalo_unit_test(${name} trevalo_fakeserver GTest::gmock)
endforeach()
target_link_libraries(args_test PRIVATE trevalo_target_command)
foreach(name rfbproto_client_test sockets_test deskfeed_test desktopsize_test)
    trevalo_unit_test(${name} THREADS trevalo_fakeserver GTest::gmock)
endforeach()
trevalo_unit_test(servername_test trevalo_servername)
trevalo_unit_test(rfbproto_vencrypt_test THREADS trevalo_fakeserver trevalo_tlsserver GTest::gmock)
# Sessions side by side in one process.
trevalo_unit_test(session_test THREADS trevalo_fakeserver)
find_package(ZLIB REQUIRED)
target_link_libraries(session_test PRIVATE ZLIB::ZLIB)
# The engine's library alone, as another program would take it: nothing of the preferences and
# nothing of the test support but its own few lines of a server.
trevalo_unit_test(session_alone_test THREADS trevalo_viewer)
trevalo_unit_test(outbox_test THREADS trevalo_viewer_internals)
