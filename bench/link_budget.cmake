# bench_link_budget [--quick]: the link rows of the performance budget, each measured side by side
# with its baseline in one run on the simulated device. A measurement, never run as a test.
add_executable(bench_link_budget ${CMAKE_CURRENT_LIST_DIR}/link_budget.cpp)
target_link_libraries(bench_link_budget PRIVATE krdtl_link CorvexUsb krdtl_warnings)
