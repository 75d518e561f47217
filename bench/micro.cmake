# bench_micro: Google Benchmark micro-benchmarks of the program's hot paths: building frames, the
# receiver's handling of one frame, appending output with and without trimming, a typed key. The
# five link functions come from micro_link_standin.cpp alone, which hands the receiver a prepared
# frame at every receive. A measurement, never run as a test.
file(GLOB micro_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/micro_*.cpp)
add_executable(bench_micro ${micro_sources})
target_link_libraries(bench_micro PRIVATE krdtl_terminal benchmark::benchmark
                                          benchmark::benchmark_main krdtl_warnings)
target_include_directories(bench_micro PRIVATE ${PROJECT_SOURCE_DIR}/tests)
