# Hostile input against the archive directory: a flood of new games from a
# peer leaves at most the file of the game in progress.
add_executable(hostile_files_tests ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp)
target_include_directories(hostile_files_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_files_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_files_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)
