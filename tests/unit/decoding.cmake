# Unit tests of the decoders and drawing primitives.
foreach(test fbgl_test rfbproto_server_test hextile_test zrle_test tight_test cursor_test)
    trevalo_unit_test(${test} trevalo_viewer trevalo_fakeserver trevalo_prefs)
endforeach()
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(zrle_test PRIVATE ZLIB::ZLIB)
target_link_libraries(tight_test PRIVATE ZLIB::ZLIB JPEG::JPEG)
