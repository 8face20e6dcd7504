# Integration tests of the platform area: the SDL backend in a real window under Xvfb. The
# full-screen case has its own program, as the platform settings are read once per process.
find_package(X11 REQUIRED)
foreach(name SdlBackend_test SdlBackendFullscreen_test)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE cascade_sdl cascade_headless trevalo_launchers
        X11::X11 GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS integration TIMEOUT 120)
endforeach()

add_executable(CascadeBackends_test ${CMAKE_CURRENT_LIST_DIR}/CascadeBackends_test.cpp)
target_link_libraries(CascadeBackends_test PRIVATE cascade_platform GTest::gtest_main)
gtest_discover_tests(CascadeBackends_test DISCOVERY_TIMEOUT 30 PROPERTIES LABELS integration TIMEOUT 60)
