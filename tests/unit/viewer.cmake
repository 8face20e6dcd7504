# Unit tests of the viewer area.
foreach(name sockets_test rfbproto_setup_test rfbproto_client_test)
    trevalo_unit_test(${name} trevalo_viewer trevalo_fakeserver trevalo_prefs GTest::gmock)
endforeach()
