// krdtl run as a process on the emulated bus with two KRD-TL devices attached, one of which the
// user may not open: what `list` says of each, and how --device and KRDTL_DEVICE choose one.
//
// The processes inherit umockdev's preload and testbed from this one, whose thread answers their
// device nodes. The test runs as root; the programs run without the capabilities that pass by
// file permissions, so the unreadable node refuses them as it refuses a user without the udev
// rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/krdtl_process.h"
#include "usb/emulated_usb_device.h"

namespace {

using krdtltest::FileAccess;
using krdtltest::Finished;
using usbtest::EmulatedUsbDevice;

const std::string kGreeting = "KRD-TL simulated device ready; type help for commands\r\n";
const std::string kVersion = "KRD-TL simulated device, firmware 1.0\r\n";

const std::string kReadable = "1-1\tKRD0001\t1209:000d\tKRD-TL Series Terminal\tok";
const std::string kUnreadable =
    "1-2\tKRD0002\t1209:000d\tKRD-TL Series Terminal\tdenied: you may not open "
    "/dev/bus/usb/001/006; install the udev rule 70-krdtl-usb.rules and plug the device in again "
    "(man krdtl, DEVICE PERMISSIONS)";

Finished Krdtl(const std::vector<std::string>& args, const std::string& input = "") {
    return krdtltest::RunProgram(KRDTL_PROGRAM, args, input, FileAccess::Checked);
}

class KrdtlOnTwoDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(first.InMockEnvironment()) << "run this test under umockdev-wrapper";
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
        unsetenv("KRDTL_DEVICE");
        first.Plug();
        second.Plug();
        second.SetNodeReadable(false);
    }
    void TearDown() override {
        first.Unplug(-ESHUTDOWN);
        second.Unplug(-ESHUTDOWN);
    }
    // The lines of `krdtl list`, in its order.
    std::vector<std::string> ListLines() {
        const Finished list = Krdtl({"list"});
        EXPECT_EQ(list.status, 0) << list.err;
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = list.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(list.out.substr(start, end - start));
        }
        return lines;
    }

    EmulatedUsbDevice& first = EmulatedUsbDevice::Instance();
    EmulatedUsbDevice& second = EmulatedUsbDevice::Second();
};

TEST_F(KrdtlOnTwoDevices, ListShowsEachDeviceWithItsIdsAndWhetherItMayBeOpened) {
    auto lines = ListLines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{kReadable, kUnreadable}));

    second.Unplug(-ESHUTDOWN);
    EXPECT_EQ(ListLines(), std::vector<std::string>{kReadable});
}

TEST_F(KrdtlOnTwoDevices, ADeviceTheUserMayNotOpenIsRefusedAtOnceWithTheFix) {
    for (const std::string id : {"1-2", "KRD0002"}) {
        const Finished run = Krdtl({"--device", id, "term"}, "ver\n");
        EXPECT_EQ(run.status, 1) << id;
        EXPECT_EQ(run.err,
                  "krdtl: device 1-2: " + kUnreadable.substr(kUnreadable.find("denied")) + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(second.ReadCounters().hostTransfers, 0);
}

TEST_F(KrdtlOnTwoDevices, TheChosenDeviceAloneGetsTheFrames) {
    second.SetNodeReadable(true);
    const struct {
        std::vector<std::string> args;
        const char* environment;  // KRDTL_DEVICE
        EmulatedUsbDevice* chosen;
    } cases[] = {
        {{"--device", "1-2", "term"}, nullptr, &second},
        {{"--device", "KRD0001", "term"}, nullptr, &first},
        {{"term"}, "KRD0002", &second},
        {{"--device", "1-1", "term"}, "KRD0002", &first},  // the option wins
    };
    for (const auto& c : cases) {
        first.Plug();
        second.Plug();
        if (c.environment != nullptr) {
            setenv("KRDTL_DEVICE", c.environment, 1);
        } else {
            unsetenv("KRDTL_DEVICE");
        }
        const Finished run = Krdtl(c.args, "ver\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, kGreeting + kVersion);
        EmulatedUsbDevice& other = c.chosen == &first ? second : first;
        EXPECT_EQ(c.chosen->ReadCounters().hostTransfers, 2) << "the wake frame and the line";
        EXPECT_EQ(other.ReadCounters().hostTransfers, 0);
    }
}

TEST_F(KrdtlOnTwoDevices, WithoutAChoiceTheFirstListedDeviceIsOpened) {
    second.SetNodeReadable(true);
    const std::vector<std::string> lines = ListLines();
    ASSERT_EQ(lines.size(), 2u);
    EmulatedUsbDevice& listedFirst = lines[0].starts_with("1-1\t") ? first : second;
    EXPECT_EQ(Krdtl({"term"}, "ver\n").status, 0);
    EXPECT_EQ(listedFirst.ReadCounters().hostTransfers, 2);
}

TEST_F(KrdtlOnTwoDevices, ADeviceThatIsNotAttachedIsSaidByItsName) {
    const Finished run = Krdtl({"--device", "1-7", "send", KRDTL_PROGRAM});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "krdtl: no device '1-7' attached (see krdtl list)\n");
}

}  // namespace
