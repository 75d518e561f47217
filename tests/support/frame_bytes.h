// Building and reading link frames in tests and benchmarks: a two-byte big-endian total length,
// a two-byte big-endian type, the payload.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_frames {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kText = 0x0000;
inline constexpr std::uint16_t kFileData = 0x0001;
inline constexpr std::uint16_t kFileEnd = 0x8001;

// A frame of `type` carrying `payload`. Its length field is the frame's size unless
// `lengthField` says otherwise (a frame that lies about its length).
inline Bytes Frame(std::uint16_t type, std::string_view payload,
                   std::optional<std::size_t> lengthField = std::nullopt) {
    const std::size_t length = lengthField.value_or(4 + payload.size());
    // Sized first and filled in place: an insert after a four-byte start makes GCC 12 at -O2
    // warn (wrongly) of a copy out of bounds.
    Bytes frame(4 + payload.size());
    frame[0] = static_cast<std::uint8_t>(length >> 8);
    frame[1] = static_cast<std::uint8_t>(length);
    frame[2] = static_cast<std::uint8_t>(type >> 8);
    frame[3] = static_cast<std::uint8_t>(type);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

// A text frame: the text and its closing NUL.
inline Bytes TextFrame(std::string_view text) {
    return Frame(kText, std::string(text) + '\0');
}

// The frame the program sends after every open: the text "\n".
inline const Bytes kWakeFrame = TextFrame("\n");

inline std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::uint16_t LengthField(const Bytes& frame) {
    return static_cast<std::uint16_t>(frame.at(0) << 8 | frame.at(1));
}

inline std::uint16_t TypeField(const Bytes& frame) {
    return static_cast<std::uint16_t>(frame.at(2) << 8 | frame.at(3));
}

inline std::string Payload(const Bytes& frame) {
    return std::string(frame.begin() + 4, frame.end());
}

// The text of a text frame: its payload up to the first NUL.
inline std::string Text(const Bytes& frame) {
    return std::string(Payload(frame).c_str());
}

}  // namespace test_frames
