// The document with the real link library on the emulated bus, and the UI thread's 200 ms timer
// played by the test.
#pragma once

#include "CorvexUsb.h"
#include "link/document_harness.h"
#include "usb/emulated_usb_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace usbtest {

class DocumentOnUsb : public DocumentHarness {
  protected:
    void ResetLinkLibrary() override {
        ASSERT_TRUE(device.InMockEnvironment()) << "run this test under umockdev-wrapper";
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
        device.Plug();
    }
    void TearDown() override {
        DocumentHarness::TearDown();
        cxClose(0);
        device.Unplug(-ESHUTDOWN);
        cxInit();  // lets the library see the empty bus, so a later test's device is new to it
    }

    // Calls OnUsbOpen every 200 ms, as the view's timer does, and drains the hand-off in between,
    // until `done` holds; false when it has not after `timeout`.
    bool TickUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            document->OnUsbOpen();
            if (DrainUntil(done, std::chrono::milliseconds(200))) {
                return true;
            }
        }
        return false;
    }

    // How often `text` stands in the terminal.
    int Occurrences(const std::string& text) const {
        const std::string all = terminal.Text();
        int count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    EmulatedUsbDevice& device = EmulatedUsbDevice::Instance();
};

}  // namespace usbtest
