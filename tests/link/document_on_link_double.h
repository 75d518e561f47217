#pragma once
// The document harness against the link-library double, and frames as the device sends them.

#include <system_error>

#include "link/document_harness.h"
#include "support/frame_bytes.h"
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
class DocumentOnLinkDoubleTest : public DocumentHarness {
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

using test_frames::Frame;
using test_frames::TextFrame;
