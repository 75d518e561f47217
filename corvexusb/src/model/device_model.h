// The simulated KRD-TL device: what it answers to the host's frames. Pure and deterministic: no
// threads, no clocks, no transport. A backend hands it every frame the host sends and takes the
// device's frames from its queue; the same model can stand behind any transport.
//
// Frames are those of the link: a two-byte big-endian total length, a two-byte big-endian type,
// the payload. The device's behaviour (commands, answers, file pattern) is described in README.md,
// section "The simulated device"; the constants below are that description's numbers.
#pragma once

#include "model/crc32.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace corvexusb {

inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kMaxFrameSize = 4096;
inline constexpr std::size_t kMaxPayloadSize = kMaxFrameSize - kFrameHeaderSize;
inline constexpr std::size_t kMaxTextSize = kMaxPayloadSize - 1;  // the NUL takes one byte

inline constexpr std::uint16_t kFrameTypeText = 0x0000;
inline constexpr std::uint16_t kFrameTypeFileData = 0x0001;
inline constexpr std::uint16_t kFrameTypeFileEnd = 0x8001;
inline constexpr std::uint16_t kFrameLastFlag = 0x8000;

// Byte i of every file the device sends is i modulo this prime, so that no frame of 4092 bytes
// repeats the one before it.
inline constexpr std::uint32_t kFilePatternModulus = 251;

// The flood text, taken as one stream over all its frames, is lines of this many letters followed
// by CR LF; line n repeats the letter 'A' + n % 26.
inline constexpr std::size_t kFloodLineLetters = 78;

// Largest arguments the commands accept.
inline constexpr std::uint64_t kMaxSendBytes = 0xFFFFFFFFu;
inline constexpr std::uint64_t kMaxFloodFrames = 100000;
inline constexpr std::uint64_t kMaxUnplugMilliseconds = 600000;

class DeviceModel {
  public:
    // Power-on state: nothing queued, no file from the host in progress, no unplug requested.
    void Reset();

    // Takes one frame exactly as the host sent it (the byte count of the send, whatever its
    // header says) and queues the device's answer, if any. Never fails: a malformed frame is
    // answered with an error line.
    void TakeHostFrame(std::span<const std::uint8_t> frame);

    // Queues `frame` as the device's next frame after those already queued, delivered byte for
    // byte however malformed or large it is. For tests of the host's handling of bad frames.
    void QueueRawFrame(std::vector<std::uint8_t> frame);

    bool HasFrame() const { return !output_.empty(); }

    // Takes the device's next frame: stores its first min(length, out.size()) bytes at the start
    // of `out` and returns its whole length. Returns 0 and stores nothing when none is queued.
    std::size_t TakeFrame(std::span<std::uint8_t> out);

    // The milliseconds of an `unplug` command taken since the last call, once; the transport then
    // takes the device away for that long. Empty when no unplug was asked for.
    std::optional<std::uint32_t> TakeUnplugRequest();

  private:
    // A file the device is sending: its frames are made one at a time as the host takes them, so
    // that a large file costs no memory.
    struct OutgoingFile {
        std::uint64_t size = 0;
        std::uint64_t sent = 0;
    };
    // Flood frames still to send, made one at a time like a file's.
    struct OutgoingFlood {
        std::uint64_t frames = 0;
        std::uint64_t sent = 0;
    };
    using Outgoing = std::variant<std::vector<std::uint8_t>, OutgoingFile, OutgoingFlood>;

    // A file the host is sending: counted and checksummed until its end frame.
    struct IncomingFile {
        std::uint64_t size = 0;
        Crc32 crc;
    };

    void TakeText(std::string_view text);
    void TakeFileBytes(std::span<const std::uint8_t> payload);
    void FinishIncomingFile();
    void RunCommand(std::string_view line);
    void QueueText(std::string_view text);
    void QueueLine(std::string_view text);

    std::deque<Outgoing> output_;
    std::optional<IncomingFile> incoming_;
    std::optional<std::uint32_t> unplugRequest_;
};

}  // namespace corvexusb
