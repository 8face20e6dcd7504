# Hostile-server cases: whatever a server sends, no crash and a clean end.
trevalo_unit_test(hostile_server_test THREADS trevalo_fakeserver)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(hostile_server_test PRIVATE ZLIB::ZLIB JPEG::JPEG)
