# Two whole programs in one test process, linked over 127.0.0.1, with their
# real windows, modal boxes and archive files.
find_package(Qt6 REQUIRED COMPONENTS Test Network)
add_executable(linked_tests ${CMAKE_CURRENT_LIST_DIR}/linked_test.cpp)
target_include_directories(linked_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(linked_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(linked_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)

# A link that ends while a real error box of an unwritable archive directory
# is open.
add_executable(box_link_end_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/box_link_end_test.cpp)
target_include_directories(box_link_end_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(box_link_end_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(box_link_end_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)

# Resigning and taking back a turn between two whole programs.
add_executable(extensions_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/extensions_test.cpp)
target_include_directories(extensions_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(extensions_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(extensions_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)

# Going on with a broken game: the same two programs linked again through
# relays that can cut the cable at a chosen record.
add_executable(resume_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/resume_test.cpp)
target_include_directories(resume_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(resume_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(resume_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)

# The invite code between two whole programs: the right, a wrong and no code.
add_executable(invite_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/invite_test.cpp)
target_include_directories(invite_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(invite_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(invite_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)
