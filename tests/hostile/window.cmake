# The window's thread and the window's controls under attack: a capture of a
# whole board, passes and moves no conforming peer sends, a chat flood.
add_executable(hostile_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_capture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_pass_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_chat_test.cpp)
target_include_directories(hostile_window_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_window_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
# The chat flood bounds the process's memory: the sanitizer's quarantine of
# freed memory is kept small. Each property holds a single value: the test
# discovery splits a list given to one of them into separate arguments.
gtest_discover_tests(hostile_window_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:abort_on_error=1:quarantine_size_mb=8
  TIMEOUT 1200)
