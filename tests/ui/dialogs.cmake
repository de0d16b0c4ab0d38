# The secondary dialogs, the summary, the transfer dialog and the message boxes.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(dialogs_tests ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp)
target_link_libraries(dialogs_tests PRIVATE tavik_ui tavik_platform tavik_qt_test_main Qt6::Test)
target_include_directories(dialogs_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
gtest_discover_tests(dialogs_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The archive browser TFArch over files in a temporary directory.
add_executable(tfarch_tests ${CMAKE_CURRENT_LIST_DIR}/tfarch_test.cpp)
target_include_directories(tfarch_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tfarch_tests PRIVATE tavik_ui tavik_platform tavik_test_support tavik_qt_test_main Qt6::Test)
gtest_discover_tests(tfarch_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The port dialog of "Połączenie › Port...".
add_executable(tfport_tests ${CMAKE_CURRENT_LIST_DIR}/tfport_test.cpp)
target_include_directories(tfport_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tfport_tests PRIVATE tavik_ui tavik_qt_test_main Qt6::Test)
gtest_discover_tests(tfport_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# "Mój adres...": the order of the addresses and the dialog.
add_executable(tfadres_tests ${CMAKE_CURRENT_LIST_DIR}/tfadres_test.cpp)
target_include_directories(tfadres_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tfadres_tests PRIVATE tavik_ui tavik_platform tavik_qt_test_main Qt6::Test)
gtest_discover_tests(tfadres_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
