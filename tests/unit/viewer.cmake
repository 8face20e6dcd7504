# Unit tests of the viewer area. The fake server brings the engine's own headers and the
# preferences' store half of a delegate.
foreach(name args_test rfbproto_setup_test rfbproto_client_test)
    trevalo_unit_test(${name} trevalo_fakeserver GTest::gmock)
endforeach()
foreach(name sockets_test deskfeed_test desktopsize_test)
    trevalo_unit_test(${name} THREADS trevalo_fakeserver GTest::gmock)
endforeach()
trevalo_unit_test(servername_test trevalo_servername)
trevalo_unit_test(rfbproto_vencrypt_test THREADS trevalo_fakeserver trevalo_tlsserver GTest::gmock)
