// The link's promises (link_conformance.h) kept by the "usb" backend through the real libusb, on
// both layouts of the emulated device: high speed, and full speed with the vendor interface
// second.
#include "corvexusb/link_conformance.h"
#include "usb/usb_link_support.h"

#include <cerrno>

namespace corvexusb::testing {
namespace {

template <const usbtest::DeviceLayout& kLayout>
struct UsbBackend {
    static constexpr int kLinesUnderLoad = 100;

    void SetUp() {
        ASSERT_TRUE(device.InMockEnvironment()) << "run this test under umockdev-wrapper";
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
        device.Plug(kLayout);
        usbtest::OpenUsbLink();
    }
    void TearDown() {
        cxClose(0);
        device.Unplug(-ESHUTDOWN);
        cxInit();  // lets the library see the empty bus, so a later test's device is new to it
    }
    // As the kernel reports an unplug: the pending transfers end with the device shut down.
    void Unplug() { device.Unplug(-ESHUTDOWN); }
    void Replug() { device.Plug(kLayout); }
    void InjectFromDevice(Bytes transfer) { device.InjectTransfer(std::move(transfer)); }
    // One that ends inside the library's buffer, one that fills it exactly (the device's
    // zero-length packet then comes on its own), and ones that run on into the next transfers.
    std::vector<std::size_t> OversizeTransfers() {
        return {4097, 4096 + static_cast<std::size_t>(kLayout.maxPacket), 5000, 12000};
    }
    bool WaitsInReceive(const ReceiverThread& receiver) { return receiver.SleepsInReceive(); }
    // One IN transfer waits for the device while the link is open, none once it is closed.
    void ExpectIdleOpenLink() { EXPECT_EQ(device.ReadCounters().inUrbsPending, 1); }
    void ExpectClosedLink() { EXPECT_EQ(device.ReadCounters().inUrbsPending, 0); }

    usbtest::EmulatedUsbDevice& device = usbtest::EmulatedUsbDevice::Instance();
};

using HighSpeed = UsbBackend<usbtest::kHighSpeedDevice>;
using FullSpeed = UsbBackend<usbtest::kFullSpeedDevice>;

INSTANTIATE_TYPED_TEST_SUITE_P(HighSpeed, LinkConformance, HighSpeed);
INSTANTIATE_TYPED_TEST_SUITE_P(FullSpeed, LinkConformance, FullSpeed);

}  // namespace
}  // namespace corvexusb::testing
