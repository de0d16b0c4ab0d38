# Hostile input against the archive directory: a flood of new games from a
# peer leaves at most the file of the game in progress.
add_executable(hostile_files_tests ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp)
target_include_directories(hostile_files_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_files_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(hostile_files_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)

# The real program with a FIFO where its settings are looked for: the window
# still comes up, the FIFO never opened.
add_test(NAME hostile_settings_fifo
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/settings_fifo_test.sh
          $<TARGET_FILE:tavik> ${CMAKE_CURRENT_BINARY_DIR}/hostile_settings_fifo)
set_tests_properties(hostile_settings_fifo PROPERTIES TIMEOUT 150)

# The same in the test process: the defaults and the status bar's note, and
# no save that opens a FIFO put in place later.
add_executable(hostile_settings_tests ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp)
target_include_directories(hostile_settings_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_settings_tests PRIVATE tavik_app tavik_qt_test_main)
gtest_discover_tests(hostile_settings_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)
