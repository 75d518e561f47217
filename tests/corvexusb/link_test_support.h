// Talking to device 0 through the five C functions only, so the same helpers serve tests of
// libCorvexUsb.so and tests that link the library's objects statically.
#pragma once

#include "CorvexUsb.h"
#include "corvexusb/sim_device_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace corvexusb::testing {

// A file's contents that show any byte out of place.
inline Bytes TestFile(std::size_t size) {
    Bytes file(size);
    for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return file;
}

inline int Send(const Bytes& frame) {
    return cxSend(0, static_cast<int>(frame.size()), frame.data());
}

inline int SendLine(std::string_view line) {
    return Send(TextFrame(line));
}

// One call of cxRcv with a 4096-byte buffer: its result, and the bytes it stored.
struct Received {
    int result = 0;
    Bytes frame;
};

// Calls cxRcv until it returns nonzero or `patience` has passed (then the result is 0).
inline Received Receive(std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Received received;
    Bytes buffer(CX_MAX_FRAME);
    do {
        received.result = cxRcv(0, CX_MAX_FRAME, buffer.data());
    } while (received.result == 0 && std::chrono::steady_clock::now() < deadline);
    if (received.result > 0) {
        buffer.resize(std::min(received.result, CX_MAX_FRAME));
        received.frame = std::move(buffer);
    }
    return received;
}

// The next frame, which must be a whole text frame whose length field matches its size.
inline std::string ReceiveText() {
    const Received received = Receive();
    EXPECT_GT(received.result, 0);
    if (received.result <= 0) {
        return "<no frame: " + std::to_string(received.result) + ">";
    }
    EXPECT_EQ(LengthField(received.frame), received.frame.size());
    EXPECT_EQ(TypeField(received.frame), kText);
    return Text(received.frame);
}

inline void UseLink(const char* name) {
    if (name == nullptr) {
        unsetenv("KRDTL_LINK");
    } else {
        setenv("KRDTL_LINK", name, 1);
    }
}

// Opens the simulated device as the program does: init, open, the wake frame; then takes the
// greeting.
inline void OpenSimLink() {
    UseLink("sim");
    ASSERT_NE(cxInit(), 0);
    ASSERT_EQ(cxOpen(0), 0);
    ASSERT_EQ(Send(kWakeFrame), 6);
    ASSERT_EQ(ReceiveText(), kGreeting);
}

}  // namespace corvexusb::testing
