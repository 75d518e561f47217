#pragma once
// The link-library double: the five cx functions of CorvexUsb.h, defined here with scripted
// results and a log of every call, in place of libCorvexUsb.so for tests of the program's own
// link code. cxListDevices, beside them, lists no device.
//
// Each function takes its result from its own queue of scripted results, in order, and from its
// default once the queue is empty. Defaults after Reset: cxInit 1, cxOpen 0, cxSend the length
// it was given (a whole send), cxRcv 0, cxClose 0. A cxRcv with nothing scripted and a default
// of 0 waits a few milliseconds first, as the real library waits for a frame, so that a
// receiver thread polling it does not spin; a frame scripted meanwhile ends the wait at once.
//
// Every call is logged in order before it returns. All functions here and the five cx functions
// are thread-safe: a receiver thread may call cxRcv and cxClose while the test thread scripts,
// waits and calls the others.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CorvexUsb.h"

namespace link_double {

using Bytes = std::vector<std::uint8_t>;

enum class Fn { Init, Open, Send, Rcv, Close };

struct Call {
    Fn fn = Fn::Init;
    int device = 0;  // 0 for cxInit, which takes none
    int length = 0;  // cxSend: the length passed; cxRcv: the capacity offered; else 0
    Bytes frame;     // cxSend: the `length` bytes handed over (at most CX_MAX_FRAME); else empty

    friend bool operator==(const Call&, const Call&) = default;
};

// How long a cxRcv with nothing scripted waits before it returns its default of 0.
constexpr std::chrono::milliseconds kIdleRcvWait{5};
// How long the Wait functions wait by default before they give up.
constexpr std::chrono::milliseconds kWaitTimeout{5000};

// Forgets every scripted result and frame and the whole log, and restores the defaults. Call it
// before each test, while no other thread is inside a cx function.
void Reset();

// Queues `result` for a later call of `fn`: the next unscripted call returns it. For cxRcv the
// result stands in the same queue as the frames of QueueFrame, and nothing is stored.
void QueueResult(Fn fn, int result);

// The result of `fn` once its queue is empty. For cxRcv a default other than 0 is returned at
// once, without the idle wait.
void SetDefaultResult(Fn fn, int result);

// Queues a frame for a later cxRcv, which copies the bytes to its buffer (at most its capacity)
// and returns their count. With `result` the call returns that instead, for example a count
// above the capacity, or one that disagrees with the frame's length field.
void QueueFrame(const Bytes& frame);
void QueueFrame(const Bytes& frame, int result);

// The log so far: every call, in the order the calls were made.
std::vector<Call> Log();
// The frames handed to cxSend so far, in order.
std::vector<Bytes> SentFrames();
std::size_t CallCount(Fn fn);
// The thread of each cxSend so far, in order.
std::vector<std::thread::id> SendThreads();

// Runs `hook` in every cxSend after the call is logged and before it returns, on the sending
// thread and outside the double's lock, so that a test can act or wait in the middle of a
// transfer. Reset removes it.
void SetSendHook(std::function<void()> hook);

// Waits until `fn` has been called at least `count` times in all. Returns false on timeout.
bool WaitForCalls(Fn fn, std::size_t count, std::chrono::milliseconds timeout = kWaitTimeout);

// Waits until every scripted cxRcv item has been delivered and cxRcv has been called once more
// after the last of them: a receiver is then done with everything scripted for it. Returns false
// on timeout.
bool WaitForRcvDrained(std::chrono::milliseconds timeout = kWaitTimeout);

std::string ToString(Fn fn);

}  // namespace link_double
