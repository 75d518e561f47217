# bench_transfer [MiB]: a file (64 MiB by default) sent to the simulated device paced as a
# high-speed device, from the real window drawn offscreen, while a 10 ms timer on the UI thread
# records how late it fires; the same timer as long beforehand without a transfer is the
# baseline, and the same send by the document alone, without a window, the throughput to match.
# A measurement, never run as a test.
if(KRDTL_BUILD_GUI)
  add_executable(bench_transfer ${CMAKE_CURRENT_LIST_DIR}/transfer_main.cpp)
  target_link_libraries(bench_transfer PRIVATE krdtl_terminal_qt krdtl_link CorvexUsb)
endif()
