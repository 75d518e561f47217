// Test-only controls of the "sim" backend: reset the simulated device, arm faults, read counters.
// Not part of libCorvexUsb.so's interface: tests reach it by linking corvexusb_core statically.
// Every function is safe to call from any thread, also while another thread waits in cxRcv.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace corvexusb::sim {

// The device as at process start: present, link closed, nothing queued, no file in progress,
// no fault armed, counters zero. A receiver waiting in cxRcv returns a negative result.
void Reset();

// The next `count` cxSend calls on the open link return `result` and the device takes none of
// their frames. `result` is a short count (0 to the frame length - 1) or a negative value; a
// negative one also ends a cxRcv waiting meanwhile, which returns 0.
void FailNextSends(int count, int result);

// The next cxRcv returns `result` (a negative value) at once, whatever is queued or open.
void FailNextReceive(int result);

// Queues `frame` after what the device has queued, delivered byte for byte as one frame however
// malformed it is. A frame longer than the receiver's capacity makes cxRcv return its length
// (above the capacity) with only `capacity` bytes stored.
void InjectFrame(std::vector<std::uint8_t> frame);

// The device is pulled out when the host sends frame number `k` from now (1 = the next cxSend):
// that send returns a negative value, and the device stays away until Replug.
void UnplugAtHostFrame(int k);

// The device is pulled out now and comes back by itself after `duration`.
void UnplugFor(std::chrono::milliseconds duration);

// The device is back now: cxInit and cxOpen succeed again.
void Replug();

struct Counters {
    int receiversInside = 0;     // threads inside cxRcv now
    int maxReceiversInside = 0;  // most threads ever inside cxRcv at one time
    long hostFrames = 0;         // frames the device took from cxSend
    long deviceFrames = 0;       // frames cxRcv delivered
};

// The counters since the last Reset.
Counters ReadCounters();

}  // namespace corvexusb::sim
