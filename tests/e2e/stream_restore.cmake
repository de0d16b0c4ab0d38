# A restore between two whole programs that both announce: the history
# streams, through a relay of plain sockets that sees every byte and can cut
# the link at any of them.
find_package(Qt6 REQUIRED COMPONENTS Test Network)
add_executable(stream_restore_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/stream_restore_test.cpp)
target_include_directories(stream_restore_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(stream_restore_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(stream_restore_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)
