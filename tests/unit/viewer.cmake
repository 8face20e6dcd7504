# Unit tests of the viewer area. The fake server comes first: it calls into the engine, whose
# authentication calls getPassword in the preferences, so each library precedes what it needs.
foreach(name args_test rfbproto_setup_test rfbproto_client_test jpeg_quality_test)
    trevalo_unit_test(${name} trevalo_fakeserver trevalo_viewer trevalo_prefs GTest::gmock)
endforeach()
foreach(name sockets_test deskfeed_test desktopsize_test)
    trevalo_unit_test(${name} THREADS trevalo_fakeserver trevalo_viewer trevalo_prefs GTest::gmock)
endforeach()
trevalo_unit_test(servername_test trevalo_servername)
trevalo_unit_test(rfbproto_vencrypt_test THREADS trevalo_fakeserver trevalo_tlsserver trevalo_viewer
    trevalo_prefs GTest::gmock)
