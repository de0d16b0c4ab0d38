# A fake IGD on 127.0.0.1 that answers too much, too slowly, never or with
# garbage, against the router's part.
add_executable(hostile_router_tests ${CMAKE_CURRENT_LIST_DIR}/router_test.cpp)
target_include_directories(hostile_router_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(hostile_router_tests PRIVATE tavik_platform tavik_qt_test_main Qt6::Test)
gtest_discover_tests(hostile_router_tests DISCOVERY_TIMEOUT 30 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
