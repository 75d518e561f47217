#pragma once
// The document harness against the link-library double, and frames as the device sends them.

#include <algorithm>
#include <system_error>

#include "link/document_harness.h"
#include "support/link_double.h"

// A document whose receiver thread cannot be started while threads are refused.
class ThreadGateDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;
    ~ThreadGateDocument() override { ShutDownLink(); }

    void RefuseThreads(bool refuse) { refuseThreads_ = refuse; }

  protected:
    std::thread LaunchReceiver(std::function<void()> body) override {
        if (refuseThreads_) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return COmbrixtp2Doc::LaunchReceiver(std::move(body));
    }

  private:
    bool refuseThreads_ = false;  // UI thread only, as every launch is
};

// The document against the link-library double.
class DocumentTest : public DocumentHarness {
  protected:
    void ResetLinkLibrary() override { link_double::Reset(); }

    // Drains until the receiver has taken everything scripted for it and asked once more.
    bool DrainUntilReceived() {
        return DrainUntil(
            [] { return link_double::WaitForRcvDrained(std::chrono::milliseconds(0)); });
    }

    // The calls other than cxRcv, whose count depends on timing.
    static std::vector<link_double::Fn> CallsButRcv() {
        std::vector<link_double::Fn> calls;
        for (const auto& call : link_double::Log()) {
            if (call.fn != link_double::Fn::Rcv)
                calls.push_back(call.fn);
        }
        return calls;
    }
};

// A frame as the device would send it: big-endian length and type, then the payload.
inline link_double::Bytes MakeFrame(std::uint16_t type, const std::string& payload,
                                    int headerLength = -1) {
    const int length = headerLength >= 0 ? headerLength : static_cast<int>(payload.size()) + 4;
    // Sized first and filled in place: an insert after a four-byte start makes GCC 12 at -O2
    // warn (wrongly) of a copy out of bounds.
    link_double::Bytes frame(payload.size() + 4);
    frame[0] = static_cast<std::uint8_t>(length >> 8);
    frame[1] = static_cast<std::uint8_t>(length & 0xFF);
    frame[2] = static_cast<std::uint8_t>(type >> 8);
    frame[3] = static_cast<std::uint8_t>(type & 0xFF);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

inline link_double::Bytes MakeTextFrame(const std::string& text) {
    return MakeFrame(0, text + std::string(1, '\0'));
}
