# Unit tests of the decoders and drawing primitives. The primitives need only a video buffer; the
# decoders a session's state, with the preferences' store half of a delegate.
trevalo_unit_test(fbgl_test trevalo_viewer_internals)
foreach(test rfbproto_server_test hextile_test zrle_test tight_test cursor_test)
    trevalo_unit_test(${test} trevalo_viewer_internals trevalo_prefs)
endforeach()
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(zrle_test PRIVATE ZLIB::ZLIB)
target_link_libraries(tight_test PRIVATE ZLIB::ZLIB JPEG::JPEG)
