# A peer that streams positions past the longest history the program takes,
# and one that sends transfer after transfer.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets Test)
add_executable(hostile_transfer_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_transfer.cpp)
target_include_directories(hostile_transfer_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_SOURCE_DIR}/tests/hostile)
target_link_libraries(hostile_transfer_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets Qt6::Test benchmark::benchmark)
