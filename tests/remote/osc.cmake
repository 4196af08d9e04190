# OSC: the codec against messages liblo makes (an OSC library of another hand, for the tests
# only), and the endpoint on loopback sockets over a scripted device.
if(NOT TARGET PkgConfig::LIBLO)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBLO REQUIRED IMPORTED_TARGET liblo)
endif()

tarvik_add_test(osc_tests
  osc_codec_test.cpp
  osc_endpoint_test.cpp
)
target_link_libraries(osc_tests PRIVATE tarvik_remote tarvik_remote_test_client PkgConfig::LIBLO)
