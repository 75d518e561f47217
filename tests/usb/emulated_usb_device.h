// A KRD-TL device on an emulated USB bus, for tests of the "usb" backend through the real libusb.
//
// umockdev's testbed shows the device in sysfs and to udev; an in-process ioctl handler plays the
// kernel's usbfs for its device node (capabilities, claiming, submitting, reaping and discarding
// URBs), with the simulated device model behind the bulk endpoints. Like a real device, it ends a
// transfer at a short packet or a zero-length packet (ZLP, the URB's flag or a URB of no bytes): a
// host transfer whose size is a multiple of the packet size and that carries no ZLP runs on into
// the next one. The model's
// frames go to the host the same way, each followed by a ZLP where it needs one.
//
// The test binary runs under umockdev-wrapper; the testbed exists from the first Instance() call
// for the rest of the process, and must exist before the library first calls libusb (cxInit).
// The ioctl handler runs on umockdev's own thread; every function here may be called from any
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace usbtest {

using Bytes = std::vector<std::uint8_t>;

// How the emulated device looks on the bus.
struct DeviceLayout {
    const char* name;  // for test output
    std::uint16_t vendor;
    std::uint16_t product;
    int speed;                     // Mbit/s, as sysfs gives it: 480 or 12
    int maxPacket;                 // of both bulk endpoints
    bool otherInterfaceFirst;      // a CDC data interface with bulk endpoints before ours
    std::uint8_t vendorInterface;  // number of the vendor-specific interface
    std::uint8_t inEndpoint;       // its bulk IN endpoint address
    std::uint8_t outEndpoint;      // its bulk OUT endpoint address
};

// Test names show a layout by its name.
inline void PrintTo(const DeviceLayout& layout, std::ostream* out) {
    *out << layout.name;
}

// A high-speed device with one vendor interface: the usual KRD-TL layout, default ids.
inline constexpr DeviceLayout kHighSpeedDevice{"HighSpeed", 0x1209, 0x000D, 480, 512,
                                               false,       0,      0x81,   0x02};
// A full-speed device whose vendor interface comes second, on other endpoints.
inline constexpr DeviceLayout kFullSpeedDevice{"FullSpeed", 0x1209, 0x000D, 12,  64,
                                               true,        1,      0x83,   0x04};

// What the emulated device saw.
struct Counters {
    long hostTransfers = 0;        // transfers from the host handed to the model as frames
    long flaggedZeroPackets = 0;   // OUT URBs filling their last packet, with the ZLP flag
    long deviceZeroPackets = 0;    // ZLPs the device sent after a transfer filling its last packet
    int inUrbsPending = 0;         // IN URBs submitted and waiting for data now
    int lastHostTransferSize = 0;  // bytes of the latest transfer handed to the model
};

class EmulatedUsbDevice {
  public:
    // The device of this process, on port 1 of bus 1 ("1-1", serial number "KRD0001"); the first
    // call of either makes the testbed.
    static EmulatedUsbDevice& Instance();
    // A second device on port 2 ("1-2", serial number "KRD0002"), for tests of a choice among
    // several. It is plugged in only when a test plugs it.
    static EmulatedUsbDevice& Second();

    // True when the process runs under umockdev-wrapper (checked once the testbed exists).
    bool InMockEnvironment() const;

    // Plugs the device in with `layout`, as bus 1, address 5 (the second device: address 6),
    // with the product string "KRD-TL Series Terminal": the model in its power-on state,
    // no URB pending, no fault armed. Unplugs it first if it is plugged in.
    void Plug(const DeviceLayout& layout = kHighSpeedDevice);

    // Pulls the device out as the kernel reports it: every pending URB completes with
    // `pendingUrbStatus` (e.g. -EPROTO or -ESHUTDOWN), later ioctls fail with ENODEV, then the
    // "remove" uevent, then the device leaves sysfs. Does nothing when it is not plugged in.
    void Unplug(int pendingUrbStatus);

    // Makes the device node unreadable (mode 000) or readable again. Root passes file modes by;
    // see AccessCheckedForThisThread.
    void SetNodeReadable(bool readable);

    // Queues `frame` as the device's next transfer after what the model has queued, byte for
    // byte however long it is.
    void InjectTransfer(Bytes frame);

    // The next `count` IN URBs that the device completes end with `status` and no data, with the
    // device still present (errors on the bus), whether or not the device has data.
    void FailNextInUrbs(int count, int status);

    Counters ReadCounters() const;

  private:
    explicit EmulatedUsbDevice(int port);
    class Handler;
    std::unique_ptr<Handler> handler_;
};

// While it exists, the calling thread's file permission checks apply even to root: it drops
// the capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) from the thread's
// effective set and raises them again when it goes. Linux keeps capabilities per thread, so other
// threads are not affected. Without root it changes nothing.
class AccessCheckedForThisThread {
  public:
    AccessCheckedForThisThread();
    ~AccessCheckedForThisThread();
    AccessCheckedForThisThread(const AccessCheckedForThisThread&) = delete;
    AccessCheckedForThisThread& operator=(const AccessCheckedForThisThread&) = delete;

  private:
    std::uint32_t savedEffective_ = 0;
};

}  // namespace usbtest
