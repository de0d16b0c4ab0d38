# A peer that announces and then lies or floods with extension records, in
# both roles, or leaves while a question about the link is open. Its memory bounds want the sanitizer's quarantine small; each
# property holds a single value, since the test discovery splits a list into
# separate arguments.
add_executable(hostile_extension_tests ${CMAKE_CURRENT_LIST_DIR}/extension_test.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/question_link_end_test.cpp)
target_include_directories(hostile_extension_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_extension_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_extension_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  ENVIRONMENT_MODIFICATION ASAN_OPTIONS=set:abort_on_error=1:quarantine_size_mb=8
  TIMEOUT 1200)

# Callers that do not know the invite code.
add_executable(hostile_invite_tests ${CMAKE_CURRENT_LIST_DIR}/invite_test.cpp)
target_include_directories(hostile_invite_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_invite_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_invite_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  TIMEOUT 600)
