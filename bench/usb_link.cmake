# bench_usb_link [idle-seconds [--idle-only]]: the usb backend on the emulated device of
# tests/usb: idle cost of an open link, and (unless --idle-only) 16 MiB each way beside bare
# libusb. Run under umockdev-wrapper; needs the tests (KRDTL_BUILD_TESTS) for the emulated
# device. A measurement, never run as a test.
if(TARGET usb_emulated_device)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
  add_executable(bench_usb_link ${CMAKE_CURRENT_LIST_DIR}/usb_link.cpp)
  target_link_libraries(bench_usb_link PRIVATE CorvexUsb usb_emulated_device
                                               PkgConfig::BENCH_LIBUSB Threads::Threads)
endif()
