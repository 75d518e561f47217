// Thousands of random opens, closes, failed sends and unplugs against the simulated device, with
// the UI side drained as the event loop would: never two receivers at once, and the link's
// messages in an order the session allows.

#include <cstdlib>
#include <random>

#include "link/document_harness.h"
#include "link/terminal_messages.h"
#include "sim/sim_control.h"

namespace {

namespace sim = corvexusb::sim;

using msg::kClosed;
using msg::kDisconnected;
using msg::kOpened;

class SessionStress : public DocumentHarness {
  protected:
    void ResetLinkLibrary() override {
        ::setenv("KRDTL_LINK", "sim", 1);
        sim::Reset();
    }

    void RandomEvent(std::mt19937& random) {
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
            case 1:
            case 2:
                document->OnUsbOpen();
                break;
            case 3:
                document->OnUsbClose();
                break;
            case 4:
                sim::FailNextSends(1, -1);
                document->SendLine("lost");
                break;
            case 5:
                sim::FailNextSends(1, 2);
                document->SendLine("short");
                break;
            case 6:
                sim::FailNextReceive(-3);
                break;
            case 7:
                sim::UnplugFor(
                    std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 5)(random)));
                break;
            case 8:
                sim::InjectFrame({0x00, 0x02});
                break;
            default:
                document->SendLine("echo me");
                break;
        }
        // The UI thread goes back to its event loop between events, as it would.
        handoff->Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
};

// Between two "USB Opened" the link must have been closed or lost: a second open while open
// would mean a second receiver.
void ExpectNoOpenWhileOpen(const std::vector<std::string>& appends) {
    bool open = false;
    for (const auto& text : appends) {
        if (text == kOpened) {
            ASSERT_FALSE(open) << "opened twice without a close or a loss between";
            open = true;
        } else if (text == kClosed || text == kDisconnected) {
            open = false;
        }
    }
}

TEST_F(SessionStress, RandomEventsNeverStartASecondReceiver) {
    std::mt19937 random(20261212);
    for (int event = 0; event < 10000; ++event) {
        RandomEvent(random);
    }
    document->OnUsbClose();
    ASSERT_TRUE(DrainUntilReceiverEnded());

    EXPECT_LE(sim::ReadCounters().maxReceiversInside, 1);
    const auto appends = terminal.Appends();
    ExpectNoOpenWhileOpen(appends);
    EXPECT_GT(std::count(appends.begin(), appends.end(), kOpened), 10);
}

}  // namespace
