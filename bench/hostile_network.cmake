# Peers that send and are not read: a stream while the opponent's pass notice
# is open, in either role, and a thousand refused callers that send.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets Test)
add_executable(hostile_network_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_network.cpp)
target_include_directories(hostile_network_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_SOURCE_DIR}/tests/hostile
  ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(hostile_network_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets Qt6::Test benchmark::benchmark)
