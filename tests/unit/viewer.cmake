# Unit tests of the viewer area.
foreach(name args_test sockets_test rfbproto_setup_test rfbproto_client_test deskfeed_test)
    trevalo_unit_test(${name} trevalo_viewer trevalo_fakeserver trevalo_prefs GTest::gmock)
endforeach()
