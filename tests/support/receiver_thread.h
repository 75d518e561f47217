#pragma once
// A receiver on device 0 as the program runs one, on a thread of its own, and waiting on a
// condition with a deadline.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CorvexUsb.h"
#include "support/frame_bytes.h"

// Polls `condition` until it holds or `timeout` has passed; returns whether it held.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The scheduler's state of thread `tid` of this process: 'R' running, 'S' asleep, and so on.
inline char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    const auto nameEnd = line.rfind(')');  // the name in parentheses may hold anything
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// cxRcv in a loop until it fails, keeping the texts of the frames; then, like the program,
// cxClose, unless told to leave the link alone. A receiver still running when the object goes
// is ended as the program ends one: the link is closed, then the thread joined.
class ReceiverThread {
  public:
    using Clock = std::chrono::steady_clock;
    enum class OnLoss { Close, LeaveOpen };

    explicit ReceiverThread(OnLoss onLoss) : onLoss_(onLoss), thread_([this] { Run(); }) {}
    ~ReceiverThread() {
        if (thread_.joinable()) {
            cxClose(0);
            thread_.join();
        }
    }
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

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
    bool SleepsInReceive() const { return receiving_.load() && ThreadState(tid_.load()) == 'S'; }
    Clock::time_point endedAt() const { return endedAt_; }

  private:
    void Run() {
        test_frames::Bytes buffer(CX_MAX_FRAME);
        int result = 0;
        tid_ = gettid();
        receiving_ = true;
        while ((result = cxRcv(0, CX_MAX_FRAME, buffer.data())) >= 0) {
            if (result > 0) {
                std::lock_guard lock(mutex_);
                const auto end = buffer.begin() + std::min(result, CX_MAX_FRAME);
                texts_.push_back(test_frames::Text(test_frames::Bytes(buffer.begin(), end)));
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
