# A peer that streams while the program sits in a modal box, in either role;
# a long restored game; refused callers that send; callers that reset at
# once. The memory bounds want the sanitizer's quarantine small; each
# property holds a single value, since the test discovery splits a list into
# separate arguments.
add_executable(hostile_network_tests ${CMAKE_CURRENT_LIST_DIR}/network_test.cpp)
target_include_directories(hostile_network_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_network_tests PRIVATE tavik_app tavik_test_support tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_network_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:abort_on_error=1:quarantine_size_mb=8
  TIMEOUT 1200)
