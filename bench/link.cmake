# The time a move takes from one whole program to the other over loopback,
# against the plain loopback round trip of one 256-byte record.
find_package(Qt6 REQUIRED COMPONENTS Network Widgets)
add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp)
target_include_directories(link_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform
  ${PROJECT_SOURCE_DIR}/tests/hostile)
target_link_libraries(link_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets benchmark::benchmark)

# A restored game of 300 positions sent to the opponent, directly and through
# a delaying relay, against the floor of 301 round trips.
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_include_directories(transfer_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(transfer_bench PRIVATE tavik_app Qt6::Network Qt6::Widgets benchmark::benchmark)
