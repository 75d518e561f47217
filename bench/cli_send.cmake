# bench_cli_send [--quick]: the krdtl row of the performance budget, `krdtl send` of a 64 MiB file
# to the sim beside a bare program that opens the link and runs a read-and-send loop. A
# measurement, never run as a test.
add_executable(bench_cli_send ${CMAKE_CURRENT_LIST_DIR}/cli_send.cpp)
target_link_libraries(bench_cli_send PRIVATE CorvexUsb)
target_compile_definitions(bench_cli_send PRIVATE KRDTL_PROGRAM="$<TARGET_FILE:krdtl>")
add_dependencies(bench_cli_send krdtl)
