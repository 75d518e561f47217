// What the simulated device sends of its own: its greeting and the bytes of its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/frame_bytes.h"

namespace corvexusb::testing {

using namespace test_frames;

// Byte i of every file the simulated device sends.
inline std::uint8_t FilePatternByte(std::size_t i) {
    return static_cast<std::uint8_t>(i % 251);
}

inline constexpr std::string_view kGreeting =
    "KRD-TL simulated device ready; type help for commands\r\n";

}  // namespace corvexusb::testing
