# Transfers a peer may start against one whole program: streamed past the
# longest history the program takes, one after another, cut or lied about.
# The memory bound of the first wants the sanitizer's quarantine small; each property holds a single
# value, since the test discovery splits a list into separate arguments.
add_executable(hostile_transfer_tests ${CMAKE_CURRENT_LIST_DIR}/transfer_test.cpp)
target_include_directories(hostile_transfer_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_transfer_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_transfer_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:abort_on_error=1:quarantine_size_mb=8)
