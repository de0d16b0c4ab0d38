# The whole program against a peer written in the test that speaks the
# described protocol only: the passes counted alike after a transfer either
# way, in both roles of the link.
find_package(Qt6 REQUIRED COMPONENTS Test Network)
add_executable(pass_count_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/pass_count_test.cpp)
target_include_directories(pass_count_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(pass_count_e2e_tests PRIVATE tavik_app tavik_qt_test_main Qt6::Test Qt6::Network)
gtest_discover_tests(pass_count_e2e_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 30)
