# bench_idle_receiver [seconds]: an idle receiver loop on an open simulated link; prints its CPU
# time as a share of one core and its wake-ups per second. A measurement, never run as a test.
add_executable(bench_idle_receiver ${CMAKE_CURRENT_LIST_DIR}/idle_receiver.cpp)
target_link_libraries(bench_idle_receiver PRIVATE CorvexUsb)
