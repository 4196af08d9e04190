# The REMOTE section of the settings file.
tarvik_add_test(remote_settings_tests remote_settings_test.cpp)
target_link_libraries(remote_settings_tests PRIVATE tarvik_remote)
