// The receiver: the one worker thread of an open link.

#include <chrono>
#include <cstring>
#include <thread>

#include "CorvexUsb.h"
#include "link/document.h"
#include "link/frames.h"

namespace {

constexpr auto kIdlePause = std::chrono::milliseconds(1);
constexpr auto kLostLinkPause = std::chrono::milliseconds(100);

}  // namespace

unsigned COmbrixtp2Doc::ReceiverThreadProc(void* parameter) {
    static_cast<COmbrixtp2Doc*>(parameter)->ReceiveLoop();
    return 0;
}

void COmbrixtp2Doc::ReceiveLoop() {
    // The flag is tested only after an iteration: the first receive always takes place, and an
    // iteration under way when the link is closed is finished before the thread ends.
    do {
        ReceiveOnce();
    } while (m_bLinkOpen.load());
}

void COmbrixtp2Doc::ReceiveOnce() {
    HandleReceived(cxRcv(m_nDevice, FRAME_MAX_BYTES, &g_rxFrame));
}

void COmbrixtp2Doc::Pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void COmbrixtp2Doc::HandleReceived(int received) {
    if (received < 0) {
        HandleLostLink();
    } else if (received == 0) {
        Pause(kIdlePause);
    } else if (received > FRAME_MAX_BYTES) {
        AppendOutput(kMsgTooLong);
    } else if (received < FRAME_HEADER_BYTES) {
        AppendOutput(kMsgMalformedFrame);
    } else if (IsTextFrame(FrameType(g_rxFrame))) {
        HandleTextFrame(received);
    } else {
        HandleDataFrame(received);
    }
}

void COmbrixtp2Doc::HandleLostLink() {
    // Close, pause, clear, report: during the pause the flag is still set, so a tick that comes
    // meanwhile does not try to open the device that is being given up.
    cxClose(m_nDevice);
    Pause(kLostLinkPause);
    m_bLinkOpen.store(false);
    // A lost link ends the dropping of a file whose write failed: what the device sends after
    // the reopen is written, or reported, again.
    m_bRecvWriteFailed.store(false);
    AppendOutput(kMsgDisconnected);
}

void COmbrixtp2Doc::HandleTextFrame(int received) {
    // The text ends at its first NUL, whatever the header length says; a text without one
    // ends with the bytes received. It is copied out of g_rxFrame before it is handed over.
    const auto* text = reinterpret_cast<const char*>(g_rxFrame.payload);
    const std::size_t available = static_cast<std::size_t>(received - FRAME_HEADER_BYTES);
    const void* nul = std::memchr(text, '\0', available);
    const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - text : available;
    AppendDeviceText(std::string(text, length));
}

void COmbrixtp2Doc::HandleDataFrame(int received) {
    const int length = FrameLength(g_rxFrame);
    if (length < FRAME_HEADER_BYTES || length > received) {
        // The payload count cannot be trusted: write nothing rather than bytes that were never
        // received, and say so, so that a receive file never silently misses data.
        AppendOutput(kMsgMalformedFrame);
    } else {
        WriteReceivedData(g_rxFrame.payload,
                          static_cast<std::uint32_t>(length - FRAME_HEADER_BYTES));
    }
    // The type arrived whole even when the length did not: the file ends where it says so, and
    // the device's next file replaces it instead of being appended to it.
    if (IsLastFileFrame(FrameType(g_rxFrame))) {
        CloseReceivedFile();
        if (m_receivedFileEnded) {
            m_receivedFileEnded();
        }
    }
}
