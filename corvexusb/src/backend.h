// The seam between the five C functions and the ways of reaching a device. dispatch.cpp checks
// the device number and the arguments, then calls the backend that KRDTL_LINK chose at cxInit.
//
// Threads: the UI thread calls Init, Open, Send and Close; the receiver thread calls Receive and
// Close. Send and Close may run while the receiver waits inside Receive, so a backend guards its
// state itself; the callers hold no lock. A backend starts no thread that outlives a call.
// How long each call may block is said with the call; CorvexUsb.h repeats it for the callers.
#pragma once

#include "CorvexUsb.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest Receive waits when nothing at all happens, in milliseconds. Its wait ends on
// events (a frame, a close, a reopen, the loss of the device), so the bound only decides how
// often an idle receiver wakes: rarely. A build may choose another bound; the bench builds one
// with the short 80 ms wait of earlier versions to measure what a periodic wait costs.
#ifndef CORVEXUSB_RECEIVE_BOUND_MS
#define CORVEXUSB_RECEIVE_BOUND_MS 2000
#endif

namespace corvexusb {

inline constexpr std::chrono::milliseconds kReceiveBound{CORVEXUSB_RECEIVE_BOUND_MS};

// Results of Send and Receive below 0: the device is lost, or the link is not open.
inline constexpr int kLinkLost = -1;

class LinkBackend {
  public:
    virtual ~LinkBackend() = default;

    // Caller: the UI thread, from cxInit, before every open attempt and again without Close in
    // between. Returns true when a device is present and may be opened now, false otherwise.
    // Changes nothing an earlier Init or Open set up. Blocks only for a look at the devices.
    virtual bool Init() = 0;

    // Caller: the UI thread, from cxOpen. Opens the device, or reopens it when it is open
    // already: a Receive waiting on the earlier opening then returns kLinkLost, and nothing the
    // device queued for the earlier opening is delivered. Returns cxOpen's result: 0 when the
    // link is open; otherwise the link is closed and the result is CX_OPEN_ACCESS_DENIED when
    // the device is present but the user may not open it (after the grace period that
    // CorvexUsb.h describes), CX_OPEN_FAILED for every other reason. Blocks as Close does for
    // the earlier opening, then for the system's open requests.
    virtual int Open() = 0;

    // Caller: the UI thread, from cxSend, with 4 <= length <= 4096 and `frame` readable for
    // `length` bytes during the call only. Blocks until the device has taken the frame, for up
    // to the send time limit (usb: one second; sim: never); a Close meanwhile ends it. Returns
    // `length` when the device took the whole frame; 0 to length - 1 on a short send: the
    // device took that many bytes before the time limit ran out or the transfer failed with the
    // device still present (0 when the transfer could not be started), and the rest was not
    // sent; kLinkLost or another negative value when the link is not open, is closed while
    // sending or the device is lost.
    virtual int Send(const std::uint8_t* frame, int length) = 0;

    // Caller: the receiver thread, from cxRcv, with capacity >= 1 and `buffer` writable for
    // `capacity` bytes. Waits until a frame is there or the link is closed, reopened or lost,
    // at most kReceiveBound; nothing else ends the wait early, apart from the test-only faults
    // of the sim backend. Returns the frame's length with min(length, capacity) bytes stored at
    // `buffer` (usb: a transfer longer than the 4096 bytes and one packet it receives into is
    // reported as that size, or that size plus one, and its rest is dropped); 0 when no frame
    // came within the wait; a negative value when the link is not open, or is closed, reopened
    // or lost while it waits.
    virtual int Receive(std::uint8_t* buffer, int capacity) = 0;

    // Callers: the UI thread and the receiver thread, from cxClose. Closes the link in every
    // state (open, closed, lost) and makes a Receive or Send waiting on it return a negative
    // value soon. Blocks until those have returned and the transfers it cancelled are back, and
    // while another thread's Close is under way.
    virtual void Close() = 0;

    // Caller: the UI thread, from cxListDevices. Describes the matching devices attached now in
    // up to `capacity` entries and returns how many there are (see cxListDevices). Reads the
    // environment itself and changes nothing an Init or Open set up.
    virtual int List(CxDeviceInfo* devices, int capacity, bool probe) = 0;
};

// KRDTL_DEVICE: the device to open among several; empty when unset (the first one).
std::string DeviceChoiceFromEnvironment();

// Copies `text` into a fixed field, cut to fit and always ended by a NUL.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
    const std::size_t count = std::min(text.size(), N - 1);
    text.copy(field, count);
    field[count] = '\0';
}

// The backends, one instance each for the life of the process (never destroyed, so that a
// receiver still inside Receive at exit finds its backend intact).
LinkBackend& SimLinkBackend();
LinkBackend& UsbLinkBackend();

}  // namespace corvexusb
