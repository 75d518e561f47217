// The five link functions, scripted; see link_double.h.
#include "support/link_double.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace link_double {
namespace {

// What one cxRcv delivers: bytes for the buffer, and the result to return.
struct RcvItem {
    // Empty for items from QueueResult, which carry only a result.
    Bytes frame;
    // Returned as is, whatever the frame's size.
    int result = 0;
};

// The arrays below are indexed by Fn, so this count and Index depend on Fn's five enumerators in
// declaration order.
constexpr std::size_t kFunctionCount = 5;

std::size_t Index(Fn fn) {
    return static_cast<std::size_t>(fn);
}

// The double's whole state, behind one mutex; the condition signals every call and every
// script added, which is all that waits look for.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    // Rcv's slot stays unused: QueueResult routes cxRcv results into rcvQueue, so they keep their
    // order among frames.
    std::array<std::deque<int>, kFunctionCount> results;
    std::array<std::optional<int>, kFunctionCount> defaults;
    std::deque<RcvItem> rcvQueue;
    std::vector<Call> log;
    std::vector<std::thread::id> sendThreads;
    std::function<void()> sendHook;
    std::array<std::size_t, kFunctionCount> counts{};
    // WaitForRcvDrained compares the Rcv count against this to see that a later cxRcv came back
    // after the last scripted item.
    std::size_t rcvCallOfLastScripted = 0;  // which cxRcv delivered the last scripted item

    void Restore() {
        for (auto& queue : results) {
            queue.clear();
        }
        // In Fn order: cxSend has no default, so TakeResult falls back to the length it was given.
        defaults = {1, 0, std::nullopt, 0, 0};
        rcvQueue.clear();
        log.clear();
        sendThreads.clear();
        sendHook = {};
        counts.fill(0);
        rcvCallOfLastScripted = 0;
    }

    State() { Restore(); }
};

State& TheState() {
    // One instance serves every test in the binary and is built on first use, so tests depend on
    // Reset between them.
    static State state;
    return state;
}

// The two steps of every call; the caller holds the state's mutex.
void Append(State& state, Call call) {
    // The count and the log change under the same lock, and notify_all wakes every waiter to check
    // its predicate again.
    ++state.counts[Index(call.fn)];
    state.log.push_back(std::move(call));
    state.changed.notify_all();
}

// The next scripted result of `fn`, else its default; `whole` stands in for an unset default
// (cxSend's: the length it was given).
int TakeResult(State& state, Fn fn, int whole) {
    auto& queue = state.results[Index(fn)];
    if (queue.empty()) {
        // For example, an unscripted cxSend of 12 bytes returns 12, a whole send.
        return state.defaults[Index(fn)].value_or(whole);
    }
    const int result = queue.front();
    queue.pop_front();
    return result;
}

int Handle(Call call, int whole = 0) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Fn fn = call.fn;
    // The call is logged before its result is taken, under one lock, so the log order is the order
    // the results were handed out.
    Append(state, std::move(call));
    return TakeResult(state, fn, whole);
}

int Receive(int device, int capacity, void* buffer) {
    State& state = TheState();
    std::unique_lock lock(state.mutex);
    // Read before the wait, so a default changed while this call waits does not affect what it
    // returns.
    const int defaultResult = state.defaults[Index(Fn::Rcv)].value_or(0);
    if (state.rcvQueue.empty() && defaultResult == 0) {
        // Only a scripted item ends this wait early; otherwise the call returns its default after
        // kIdleRcvWait.
        state.changed.wait_for(lock, kIdleRcvWait, [&] { return !state.rcvQueue.empty(); });
    }
    Append(state, Call{Fn::Rcv, device, capacity, {}});
    if (state.rcvQueue.empty()) {
        return defaultResult;
    }
    const RcvItem item = std::move(state.rcvQueue.front());
    state.rcvQueue.pop_front();
    // The value is the 1-based number of this call, since Append has just counted it.
    state.rcvCallOfLastScripted = state.counts[Index(Fn::Rcv)];
    const std::size_t room = static_cast<std::size_t>(std::max(capacity, 0));
    // A negative capacity counts as 0, and the frame is cut to the capacity while the scripted
    // result stays. For example, a 10-byte frame with capacity 4 stores 4 bytes and returns 10.
    const std::size_t stored = std::min(item.frame.size(), room);
    if (buffer != nullptr && stored > 0) {
        std::memcpy(buffer, item.frame.data(), stored);
    }
    return item.result;
}

// Notes the sending thread, then runs the hook outside the lock.
void AfterSend() {
    State& state = TheState();
    std::function<void()> hook;
    {
        // The hook is copied under the lock and run after releasing it, because a hook that calls
        // back into the double would otherwise lock the non-recursive mutex twice.
        std::lock_guard lock(state.mutex);
        state.sendThreads.push_back(std::this_thread::get_id());
        hook = state.sendHook;
    }
    if (hook) {
        hook();
    }
}

template <typename Done>
bool WaitUntil(std::chrono::milliseconds timeout, Done done) {
    State& state = TheState();
    std::unique_lock lock(state.mutex);
    // The predicate is evaluated with the state's mutex held.
    return state.changed.wait_for(lock, timeout, done);
}

}  // namespace

void SetSendHook(std::function<void()> hook) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.sendHook = std::move(hook);
}

std::vector<std::thread::id> SendThreads() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.sendThreads;
}

void Reset() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.Restore();
    // Wakes any waiter so it checks its predicate against the cleared state.
    state.changed.notify_all();
}

void QueueResult(Fn fn, int result) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (fn == Fn::Rcv) {
        // An empty frame: the cxRcv that takes this item stores nothing and returns `result`.
        state.rcvQueue.push_back(RcvItem{{}, result});
    } else {
        state.results[Index(fn)].push_back(result);
    }
    state.changed.notify_all();
}

void SetDefaultResult(Fn fn, int result) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.defaults[Index(fn)] = result;
    state.changed.notify_all();
}

void QueueFrame(const Bytes& frame) {
    // The result is the frame's full size.
    QueueFrame(frame, static_cast<int>(frame.size()));
}

void QueueFrame(const Bytes& frame, int result) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.rcvQueue.push_back(RcvItem{frame, result});
    state.changed.notify_all();
}

std::vector<Call> Log() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.log;
}

std::vector<Bytes> SentFrames() {
    std::vector<Bytes> frames;
    for (const Call& call : Log()) {
        if (call.fn == Fn::Send) {
            frames.push_back(call.frame);
        }
    }
    return frames;
}

std::size_t CallCount(Fn fn) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.counts[Index(fn)];
}

bool WaitForCalls(Fn fn, std::size_t count, std::chrono::milliseconds timeout) {
    const State& state = TheState();
    return WaitUntil(timeout, [&] { return state.counts[Index(fn)] >= count; });
}

bool WaitForRcvDrained(std::chrono::milliseconds timeout) {
    const State& state = TheState();
    return WaitUntil(timeout, [&] {
        // An empty queue alone holds as soon as the last item is popped, while the receiver may
        // still be handling it. If call 3 delivered the last item, this waits for a fourth call.
        return state.rcvQueue.empty() && state.counts[Index(Fn::Rcv)] > state.rcvCallOfLastScripted;
    });
}

std::string ToString(Fn fn) {
    switch (fn) {
        case Fn::Init:
            return "cxInit";
        case Fn::Open:
            return "cxOpen";
        case Fn::Send:
            return "cxSend";
        case Fn::Rcv:
            return "cxRcv";
        case Fn::Close:
            return "cxClose";
    }
    // Reached only for a value outside the five enumerators.
    return "?";
}

}  // namespace link_double

using link_double::Call;
using link_double::Fn;

extern "C" {

int cxInit(void) {
    return link_double::Handle(Call{Fn::Init, 0, 0, {}});
}

int cxOpen(int device) {
    return link_double::Handle(Call{Fn::Open, device, 0, {}});
}

int cxSend(int device, int length, const void* frame) {
    const auto* bytes = static_cast<const std::uint8_t*>(frame);
    // At most CX_MAX_FRAME bytes are logged, and none when the pointer is null or the length is
    // negative. The logged length and the default result are still the length as given.
    const int copied = bytes == nullptr ? 0 : std::clamp(length, 0, CX_MAX_FRAME);
    const int result = link_double::Handle(
        Call{Fn::Send, device, length, link_double::Bytes(bytes, bytes + copied)}, length);
    // Runs after Handle has released the lock, so the call is already logged when the hook sees
    // it.
    link_double::AfterSend();
    return result;
}

int cxRcv(int device, int capacity, void* buffer) {
    return link_double::Receive(device, capacity, buffer);
}

int cxClose(int device) {
    return link_double::Handle(Call{Fn::Close, device, 0, {}});
}

// The double has no devices to list; the calls are not logged.
int cxListDevices(CxDeviceInfo*, int, int) {
    // Reports no devices, whatever the arguments.
    return 0;
}

}  // extern "C"
