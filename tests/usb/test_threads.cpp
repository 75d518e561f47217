// The UI thread and the receiver on one USB link at the same time: sends, a close and a reopen
// while the receiver waits inside cxRcv, and an unplug that both threads run into. Run under
// ThreadSanitizer as well.
#include "usb_link_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corvexusb::testing;
using namespace usbtest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class UsbThreads : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        OpenUsbLink();
    }
};

template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// The scheduler's state of thread `tid` of this process: 'R' running, 'S' asleep, and so on.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    const auto nameEnd = line.rfind(')');  // the name in parentheses may hold anything
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// A receiver as the program runs one: cxRcv in a loop until it fails; then, like the program,
// cxClose, unless told to leave the link alone.
class Receiver {
  public:
    enum class OnLoss { Close, LeaveOpen };

    explicit Receiver(OnLoss onLoss) : onLoss_(onLoss), thread_([this] { Run(); }) {}
    ~Receiver() {
        if (thread_.joinable()) {
            cxClose(0);
            thread_.join();
        }
    }

    // Waits for the receiver to end and returns the texts it received.
    std::vector<std::string> Join() {
        thread_.join();
        return Texts();
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    int lastResult() const { return lastResult_.load(); }
    // True once the receiver has called cxRcv and sleeps there, waiting for a frame.
    bool WaitsInReceive() const { return receiving_.load() && ThreadState(tid_.load()) == 'S'; }
    Clock::time_point endedAt() const { return endedAt_; }

  private:
    void Run() {
        Bytes buffer(CX_MAX_FRAME);
        int result = 0;
        tid_ = gettid();
        receiving_ = true;
        while ((result = cxRcv(0, CX_MAX_FRAME, buffer.data())) >= 0) {
            if (result > 0) {
                std::lock_guard lock(mutex_);
                texts_.push_back(Text(Bytes(buffer.begin(), buffer.begin() + result)));
            }
        }
        endedAt_ = Clock::now();
        lastResult_ = result;
        if (onLoss_ == OnLoss::Close) {
            cxClose(0);
        }
    }

    const OnLoss onLoss_;
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::atomic<int> lastResult_{0};
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> receiving_{false};
    Clock::time_point endedAt_;
    std::thread thread_;
};

TEST_F(UsbThreads, LinesSentWhileTheReceiverWaitsAreEchoedInOrderAndACloseEndsIt) {
    Receiver receiver(Receiver::OnLoss::Close);
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        const std::string line = "line " + std::to_string(i);
        ASSERT_EQ(SendLine(line), static_cast<int>(line.size() + 5));
        expected.push_back(line + "\r\n");
    }
    ASSERT_TRUE(WaitUntil([&] { return receiver.Texts().size() == expected.size(); }));

    const auto closed = Clock::now();
    EXPECT_EQ(cxClose(0), 0);
    EXPECT_EQ(receiver.Join(), expected);
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_LT(receiver.endedAt() - closed, milliseconds(500));
    EXPECT_EQ(device.ReadCounters().inUrbsPending, 0);
}

TEST_F(UsbThreads, AReopenEndsTheWaitingReceiverAndTheNewOpeningWorks) {
    Receiver receiver(Receiver::OnLoss::LeaveOpen);
    ASSERT_TRUE(WaitUntil([&] { return receiver.WaitsInReceive(); }));
    ASSERT_EQ(cxOpen(0), 0);
    receiver.Join();
    EXPECT_LT(receiver.lastResult(), 0);

    ASSERT_EQ(Send(kWakeFrame), 6);
    EXPECT_EQ(ReceiveText(), kGreeting);
    EXPECT_EQ(device.ReadCounters().inUrbsPending, 1);
}

// The UI thread keeps sending a file while the device goes away; the receiver closes the link
// after its failed cxRcv while the UI thread may be inside cxSend, and the UI thread closes too.
TEST_F(UsbThreads, AnUnplugWhileBothThreadsUseTheLinkFailsBothAndTheDeviceComesBack) {
    Receiver receiver(Receiver::OnLoss::Close);
    std::atomic<int> sendResult{0};
    std::atomic<int> framesSent{0};
    std::thread sender([&] {
        const Bytes frame = Frame(kFileData, std::string(4092, 'x'));
        int result = 0;
        while ((result = Send(frame)) > 0) {
            ++framesSent;
        }
        sendResult = result;
    });
    ASSERT_TRUE(WaitUntil([&] { return framesSent.load() >= 20; }));
    device.Unplug(-EPROTO);
    sender.join();
    receiver.Join();
    EXPECT_LT(sendResult.load(), 0);
    EXPECT_LT(receiver.lastResult(), 0);
    EXPECT_EQ(cxClose(0), 0);

    device.Plug();
    OpenUsbLink();
}

}  // namespace
