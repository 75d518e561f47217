// The "sim" backend: the simulated device model behind a link that behaves like a USB one. The
// receiver waits on a condition variable that every frame and every change of the link wakes;
// unplug periods are kept as points in time, so no thread is started.
#include "backend.h"
#include "device_model.h"
#include "sim_control.h"
#include "sim_pacing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace corvexusb {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the threads inside Receive; constructed and destroyed with the backend's mutex held.
class ReceiverPresence {
  public:
    ReceiverPresence(int& inside, int& maxInside) : inside_(inside) {
        ++inside_;
        maxInside = std::max(maxInside, inside_);
    }
    ~ReceiverPresence() { --inside_; }
    ReceiverPresence(const ReceiverPresence&) = delete;
    ReceiverPresence& operator=(const ReceiverPresence&) = delete;

  private:
    int& inside_;
};

class SimBackend final : public LinkBackend {
  public:
    bool Init() override;
    int Open() override;
    int Send(const std::uint8_t* frame, int length) override;
    int Receive(std::uint8_t* buffer, int capacity) override;
    void Close() override;
    int List(CxDeviceInfo* devices, int capacity, bool probe) override;

    void Reset();
    void FailNextSends(int count, int result);
    void FailNextReceive(int result);
    void InjectFrame(std::vector<std::uint8_t> frame);
    void UnplugAtHostFrame(int k);
    void UnplugFor(std::chrono::milliseconds duration);
    void Replug();
    sim::Counters ReadCounters();

  private:
    bool PresentLocked() const { return Clock::now() >= absentUntil_; }
    void LoseDeviceLocked(Clock::time_point backAt);
    void EndSessionLocked();

    std::mutex mutex_;
    std::condition_variable sessionChangedOrFrameQueued_;
    DeviceModel model_;
    bool linkOpen_ = false;
    // Changes whenever the link opens, closes or is lost, so that a waiting Receive can tell
    // that the link it waited on is gone even when a new one is already open.
    std::uint64_t session_ = 0;
    Clock::time_point absentUntil_ = Clock::time_point::min();
    int failingSends_ = 0;
    int failingSendResult_ = 0;
    std::uint64_t negativeSends_ = 0;  // of the failing sends
    std::optional<int> failingReceiveResult_;
    int hostFramesUntilUnplug_ = 0;  // 0: no unplug armed
    int receiversInside_ = 0;
    sim::Counters counters_;
    sim::BulkPacer sendPacer_;
    sim::BulkPacer receivePacer_;
};

// The one simulated device, as cxListDevices shows it: the ids KRD-TL devices carry by default.
constexpr const char* kSimId = "sim";
constexpr const char* kSimProduct = "KRD-TL simulated device";
constexpr unsigned short kSimVendorId = 0x1209;
constexpr unsigned short kSimProductId = 0x000D;

// KRDTL_DEVICE names the simulated device when it is unset, empty or "sim".
bool SimIsChosen() {
    const std::string choice = DeviceChoiceFromEnvironment();
    return choice.empty() || choice == kSimId;
}

bool SimBackend::Init() {
    const std::uint64_t rate = sim::RateFromEnvironment();
    sendPacer_.SetRate(rate);
    receivePacer_.SetRate(rate);
    std::lock_guard lock(mutex_);
    return PresentLocked() && SimIsChosen();
}

// The simulated device never refuses the user: it is present or it is not.
int SimBackend::Open() {
    std::lock_guard lock(mutex_);
    EndSessionLocked();
    if (!PresentLocked() || !SimIsChosen()) {
        return CX_OPEN_FAILED;
    }
    // A fresh session: whatever the device queued for an earlier one is gone.
    model_.Reset();
    linkOpen_ = true;
    return 0;
}

int SimBackend::Send(const std::uint8_t* frame, int length) {
    sendPacer_.Pace(static_cast<std::size_t>(std::max(length, 0)));  // the bus carries the frame
    std::lock_guard lock(mutex_);
    if (!linkOpen_) {
        return kLinkLost;
    }
    if (hostFramesUntilUnplug_ > 0 && --hostFramesUntilUnplug_ == 0) {
        LoseDeviceLocked(Clock::time_point::max());
        return kLinkLost;
    }
    if (failingSends_ > 0) {
        --failingSends_;
        if (failingSendResult_ < 0) {
            // A negative result says the link failed under the sender, who may give the link
            // up without a close: a waiting Receive returns 0 at once, so that its caller looks
            // at its own state, as it would after the end of a period.
            ++negativeSends_;
            sessionChangedOrFrameQueued_.notify_all();
        }
        return failingSendResult_;
    }
    model_.TakeHostFrame(std::span(frame, static_cast<std::size_t>(length)));
    ++counters_.hostFrames;
    if (const auto unplugMilliseconds = model_.TakeUnplugRequest()) {
        LoseDeviceLocked(Clock::now() + std::chrono::milliseconds(*unplugMilliseconds));
    } else if (model_.HasFrame()) {
        sessionChangedOrFrameQueued_.notify_all();
    }
    return length;
}

int SimBackend::Receive(std::uint8_t* buffer, int capacity) {
    std::unique_lock lock(mutex_);
    const ReceiverPresence presence(receiversInside_, counters_.maxReceiversInside);
    if (failingReceiveResult_) {
        return *std::exchange(failingReceiveResult_, std::nullopt);
    }
    if (!linkOpen_) {
        return kLinkLost;
    }
    const std::uint64_t session = session_;
    const std::uint64_t negativeSends = negativeSends_;
    sessionChangedOrFrameQueued_.wait_for(lock, kReceiveBound, [&] {
        return session_ != session || model_.HasFrame() || negativeSends_ != negativeSends;
    });
    if (session_ != session) {
        return kLinkLost;
    }
    if (!model_.HasFrame()) {
        return 0;
    }
    ++counters_.deviceFrames;
    const std::size_t taken =
        model_.TakeFrame(std::span(buffer, static_cast<std::size_t>(capacity)));
    lock.unlock();
    receivePacer_.Pace(taken);  // the bus carries the frame
    return static_cast<int>(taken);
}

void SimBackend::Close() {
    std::lock_guard lock(mutex_);
    EndSessionLocked();
}

int SimBackend::List(CxDeviceInfo* devices, int capacity, bool) {
    std::lock_guard lock(mutex_);
    if (!PresentLocked()) {
        return 0;
    }
    if (capacity > 0) {
        devices[0] = CxDeviceInfo{};
        CopyField(devices[0].id, kSimId);
        CopyField(devices[0].product, kSimProduct);
        devices[0].vendorId = kSimVendorId;
        devices[0].productId = kSimProductId;
        devices[0].chosen = SimIsChosen() ? 1 : 0;
        devices[0].open = linkOpen_ ? 1 : 0;
    }
    return 1;
}

void SimBackend::Reset() {
    std::lock_guard lock(mutex_);
    EndSessionLocked();
    model_.Reset();
    absentUntil_ = Clock::time_point::min();
    failingSends_ = 0;
    failingSendResult_ = 0;
    failingReceiveResult_.reset();
    hostFramesUntilUnplug_ = 0;
    counters_ = {};
}

void SimBackend::FailNextSends(int count, int result) {
    std::lock_guard lock(mutex_);
    failingSends_ = count;
    failingSendResult_ = result;
}

void SimBackend::FailNextReceive(int result) {
    std::lock_guard lock(mutex_);
    failingReceiveResult_ = result;
}

void SimBackend::InjectFrame(std::vector<std::uint8_t> frame) {
    std::lock_guard lock(mutex_);
    model_.QueueRawFrame(std::move(frame));
    sessionChangedOrFrameQueued_.notify_all();
}

void SimBackend::UnplugAtHostFrame(int k) {
    std::lock_guard lock(mutex_);
    hostFramesUntilUnplug_ = k;
}

void SimBackend::UnplugFor(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    LoseDeviceLocked(Clock::now() + duration);
}

void SimBackend::Replug() {
    std::lock_guard lock(mutex_);
    absentUntil_ = Clock::time_point::min();
}

sim::Counters SimBackend::ReadCounters() {
    std::lock_guard lock(mutex_);
    sim::Counters counters = counters_;
    counters.receiversInside = receiversInside_;
    return counters;
}

void SimBackend::LoseDeviceLocked(Clock::time_point backAt) {
    absentUntil_ = backAt;
    hostFramesUntilUnplug_ = 0;
    EndSessionLocked();
}

void SimBackend::EndSessionLocked() {
    linkOpen_ = false;
    ++session_;
    sessionChangedOrFrameQueued_.notify_all();
}

// Never destroyed: a receiver may still be inside Receive while the process exits.
SimBackend& Sim() {
    static SimBackend& sim = *new SimBackend;
    return sim;
}

}  // namespace

LinkBackend& SimLinkBackend() {
    return Sim();
}

namespace sim {

void Reset() {
    Sim().Reset();
}

void FailNextSends(int count, int result) {
    Sim().FailNextSends(count, result);
}

void FailNextReceive(int result) {
    Sim().FailNextReceive(result);
}

void InjectFrame(std::vector<std::uint8_t> frame) {
    Sim().InjectFrame(std::move(frame));
}

void UnplugAtHostFrame(int k) {
    Sim().UnplugAtHostFrame(k);
}

void UnplugFor(std::chrono::milliseconds duration) {
    Sim().UnplugFor(duration);
}

void Replug() {
    Sim().Replug();
}

Counters ReadCounters() {
    return Sim().ReadCounters();
}

}  // namespace sim
}  // namespace corvexusb
