# bench_startup_probe [program options]: the program's start-up time and resident memory, for the
# budget (see its source). A measurement, never run as a test.
if(KRDTL_BUILD_GUI)
  add_executable(bench_startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
  target_link_libraries(bench_startup_probe PRIVATE krdtl_shell krdtl_link CorvexUsb krdtl_warnings)
endif()
