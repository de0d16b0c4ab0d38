# A peer that asks for answers and never reads them, in both roles. Its
# memory bound (8 MiB) wants the sanitizer's quarantine of freed memory
# smaller than the bound: 1 MiB. Each property holds a single value, since
# the test discovery splits a list into separate arguments.
add_executable(hostile_write_queue_tests ${CMAKE_CURRENT_LIST_DIR}/write_queue_test.cpp)
target_include_directories(hostile_write_queue_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_write_queue_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_write_queue_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:abort_on_error=1:quarantine_size_mb=1
  TIMEOUT 1200)
