/*
 * Implements the simulated device's answers. TakeHostFrame checks a host frame's length field,
 * then sends text to the command parser and file frames to a running size and CRC-32 count.
 * Answers go into the output_ queue as finished text frames, or as file and flood entries whose
 * frames are built only when TakeFrame asks for the next one. The three members output_, incoming_
 * and unplugRequest_ are all the state, and Reset empties them. A host file must arrive as
 * back-to-back data frames ended by an end frame, because any text frame in between throws the
 * partial count away.
 */
#include "model/device_model.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

namespace corvexusb {
namespace {

constexpr std::string_view kGreeting = "KRD-TL simulated device ready; type help for commands";
constexpr std::string_view kVersion = "KRD-TL simulated device, firmware 1.0";
constexpr std::string_view kHelpText =
    "commands:\r\n"
    "  help       this list\r\n"
    "  ver        the device's version\r\n"
    "  send N     the device sends a file of N bytes\r\n"
    "  flood N    the device sends N text frames of 4091 characters\r\n"
    "  unplug MS  the device goes away for MS milliseconds\r\n"
    "a file sent to the device is answered with its size and CRC-32;\r\n"
    "any other line is echoed\r\n";
constexpr std::string_view kMalformedFrame = "error: malformed frame";
// A text frame whose whole text is this single LF gets the greeting instead of running as a
// command. The check comes before StripLineEnd, so "\r\n" is not a wake and is echoed as an empty
// line.
constexpr std::string_view kWakeText = "\n";

enum class CommandId { kHelp, kVer, kSend, kFlood, kUnplug };

// For a command with takesNumber false, min and max are ignored and the command takes no word
// after its name.
struct Command {
    std::string_view name;
    CommandId id;
    bool takesNumber;
    std::uint64_t min;
    std::uint64_t max;
    std::string_view usage;  // the answer "error: usage: <usage>" when the arguments are wrong
};

// FindCommand matches names exactly and with case, so "HELP" is echoed. The unplug minimum of 1
// rejects "unplug 0".
constexpr std::array<Command, 5> kCommands{{
    {"help", CommandId::kHelp, false, 0, 0, "help"},
    {"ver", CommandId::kVer, false, 0, 0, "ver"},
    {"send", CommandId::kSend, true, 0, kMaxSendBytes, "send N (N = 0 to 4294967295 bytes)"},
    {"flood", CommandId::kFlood, true, 0, kMaxFloodFrames, "flood N (N = 0 to 100000 frames)"},
    {"unplug", CommandId::kUnplug, true, 1, kMaxUnplugMilliseconds,
     "unplug MS (MS = 1 to 600000 milliseconds)"},
}};

// For example, bytes 0x10 0x00 give 4096.
std::uint16_t ReadBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Writes only the low 16 bits of `length`; callers pass at most 4096.
void WriteHeader(std::span<std::uint8_t> frame, std::size_t length, std::uint16_t type) {
    frame[0] = static_cast<std::uint8_t>(length >> 8);
    frame[1] = static_cast<std::uint8_t>(length);
    frame[2] = static_cast<std::uint8_t>(type >> 8);
    frame[3] = static_cast<std::uint8_t>(type);
}

std::vector<std::uint8_t> MakeTextFrame(std::string_view text) {
    // Header, text and one NUL: a text of 4091 characters gives exactly 4096 bytes. QueueText
    // keeps every text within that.
    std::vector<std::uint8_t> frame(kFrameHeaderSize + text.size() + 1);
    WriteHeader(frame, frame.size(), kFrameTypeText);
    std::copy(text.begin(), text.end(), frame.begin() + kFrameHeaderSize);
    frame.back() = 0;
    return frame;
}

// The next frame of a file of `size` bytes of which `sent` are sent: up to 4092 bytes of the
// pattern, type 1, or type 0x8001 when it holds the file's last byte (or the file is empty).
std::size_t MakeFileFrame(std::uint64_t size, std::uint64_t& sent, std::span<std::uint8_t> frame) {
    // Example for a 5000-byte file: the first call takes 4092 bytes, the second takes 908 and sets
    // sent to 5000, so that frame gets the end type. An empty file gives a single 4-byte end
    // frame.
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(kMaxPayloadSize, size - sent));
    // Starting at sent % 251 carries the pattern across frames: the second frame of a file starts
    // at 4092 % 251 = 76.
    std::uint32_t value = static_cast<std::uint32_t>(sent % kFilePatternModulus);
    for (std::size_t i = 0; i < chunk; ++i) {
        frame[kFrameHeaderSize + i] = static_cast<std::uint8_t>(value);
        value = (value + 1 == kFilePatternModulus) ? 0 : value + 1;
    }
    sent += chunk;
    const std::size_t length = kFrameHeaderSize + chunk;
    WriteHeader(frame, length, sent == size ? kFrameTypeFileEnd : kFrameTypeFileData);
    return length;
}

// Flood frame number `sent`: 4091 characters of the flood stream and a NUL.
std::size_t MakeFloodFrame(std::uint64_t& sent, std::span<std::uint8_t> frame) {
    constexpr std::uint64_t kLineSize = kFloodLineLetters + 2;
    std::uint64_t position = sent * kMaxTextSize;
    for (std::size_t i = 0; i < kMaxTextSize; ++i, ++position) {
        const std::uint64_t column = position % kLineSize;
        const std::uint64_t line = position / kLineSize;
        char c = static_cast<char>('A' + line % 26);
        if (column == kFloodLineLetters) {
            c = '\r';
        } else if (column == kFloodLineLetters + 1) {
            c = '\n';
        }
        frame[kFrameHeaderSize + i] = static_cast<std::uint8_t>(c);
    }
    // The NUL takes byte 4095, after the 4091 characters at bytes 4 to 4094.
    frame[kMaxFrameSize - 1] = 0;
    ++sent;
    WriteHeader(frame, kMaxFrameSize, kFrameTypeText);
    return kMaxFrameSize;
}

std::size_t CopyOut(std::span<const std::uint8_t> frame, std::span<std::uint8_t> out) {
    std::copy_n(frame.begin(), std::min(frame.size(), out.size()), out.begin());
    // Returns the full frame size even when `out` is smaller, so a result above out.size() tells
    // the caller the frame was cut.
    return frame.size();
}

std::string_view StripLineEnd(std::string_view text) {
    // Removes any run of trailing CR and LF, so "ver\r\n" and "ver\n\n" both become "ver".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    constexpr std::string_view kBlanks = " \t";
    std::size_t start = line.find_first_not_of(kBlanks);
    while (start != std::string_view::npos) {
        // find_first_of returns npos for the last word, and min turns that into the end of the
        // line. Only space and tab separate words.
        const std::size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

// A decimal number of digits only, within [min, max].
std::optional<std::uint64_t> ParseNumber(std::string_view word, std::uint64_t min,
                                         std::uint64_t max) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Rejects an empty word, a sign, trailing characters ("12x", caught by the end check), a value
    // too large for 64 bits, and anything outside [min, max].
    if (word.empty() || word.front() == '-' || error != std::errc{} ||
        end != word.data() + word.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// The command's number, or 0 for a command without one; empty when the words do not fit its usage.
std::optional<std::uint64_t> ParseArgument(const Command& command,
                                           const std::vector<std::string_view>& words) {
    if (!command.takesNumber) {
        // A command without a number accepts no extra word: "ver x" gets the usage error.
        return words.size() == 1 ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    if (words.size() != 2) {
        return std::nullopt;
    }
    return ParseNumber(words[1], command.min, command.max);
}

const Command* FindCommand(std::string_view name) {
    const auto found =
        std::find_if(kCommands.begin(), kCommands.end(),
                     [name](const Command& command) { return command.name == name; });
    return found == kCommands.end() ? nullptr : &*found;
}

std::string FileReport(std::uint64_t size, std::uint32_t crc) {
    char text[64];
    std::snprintf(text, sizeof text, "file received: %llu bytes, CRC-32 %08X",
                  static_cast<unsigned long long>(size), static_cast<unsigned>(crc));
    return text;
}

std::string UnknownTypeReport(std::uint16_t type) {
    char text[40];
    std::snprintf(text, sizeof text, "error: unknown frame type 0x%04X",
                  static_cast<unsigned>(type));
    return text;
}

}  // namespace

void DeviceModel::Reset() {
    output_.clear();
    incoming_.reset();
    unplugRequest_.reset();
}

void DeviceModel::TakeHostFrame(std::span<const std::uint8_t> frame) {
    // The header length must equal the number of bytes actually sent. A 10-byte send whose header
    // says 12, or any send under 4 bytes, gets the error line.
    if (frame.size() < kFrameHeaderSize || ReadBigEndian16(frame.data()) != frame.size()) {
        QueueLine(kMalformedFrame);
        return;
    }
    const std::uint16_t type = ReadBigEndian16(frame.data() + 2);
    const auto payload = frame.subspan(kFrameHeaderSize);
    switch (type) {
        case kFrameTypeText: {
            // The text ends at the first NUL, and any bytes after it are ignored. A text frame
            // without a NUL is malformed.
            const auto nul = std::find(payload.begin(), payload.end(), std::uint8_t{0});
            if (nul == payload.end()) {
                QueueLine(kMalformedFrame);
                return;
            }
            TakeText(std::string_view(reinterpret_cast<const char*>(payload.data()),
                                      static_cast<std::size_t>(nul - payload.begin())));
            return;
        }
        case kFrameTypeFileData:
            TakeFileBytes(payload);
            return;
        case kFrameTypeFileEnd:
            // The end frame's own payload is counted before the report. An end frame with no data
            // before it creates the count in TakeFileBytes, so FinishIncomingFile always finds
            // incoming_ set and reports 0 bytes.
            TakeFileBytes(payload);
            FinishIncomingFile();
            return;
        default:
            // Any other type is answered by number; for example 0x8000 alone gives "error: unknown
            // frame type 0x8000".
            QueueLine(UnknownTypeReport(type));
    }
}

void DeviceModel::QueueRawFrame(std::vector<std::uint8_t> frame) {
    output_.emplace_back(std::move(frame));
}

std::size_t DeviceModel::TakeFrame(std::span<std::uint8_t> out) {
    if (output_.empty()) {
        return 0;
    }
    Outgoing& next = output_.front();
    // A raw frame leaves the queue at once. File and flood entries stay at the front until their
    // last frame is made, so later answers cannot slip in between their frames.
    if (auto* raw = std::get_if<std::vector<std::uint8_t>>(&next)) {
        const std::size_t length = CopyOut(*raw, out);
        output_.pop_front();
        return length;
    }
    // Generated frames are built here and then cut by CopyOut in the same way as raw ones.
    std::array<std::uint8_t, kMaxFrameSize> frame;
    std::size_t length = 0;
    bool finished = false;
    if (auto* file = std::get_if<OutgoingFile>(&next)) {
        length = MakeFileFrame(file->size, file->sent, frame);
        finished = file->sent == file->size;
    } else {
        auto& flood = std::get<OutgoingFlood>(next);
        length = MakeFloodFrame(flood.sent, frame);
        // Every call makes one frame before this check, so a flood of 0 frames would never finish.
        // RunCommand therefore queues none.
        finished = flood.sent == flood.frames;
    }
    if (finished) {
        output_.pop_front();
    }
    return CopyOut(std::span(frame.data(), length), out);
}

std::optional<std::uint32_t> DeviceModel::TakeUnplugRequest() {
    // Clears the request as it returns it. A second unplug before this call replaces the first.
    return std::exchange(unplugRequest_, std::nullopt);
}

void DeviceModel::TakeText(std::string_view text) {
    // The host sends a file's frames back to back; a text between them means that transfer was
    // abandoned, and its bytes must not count towards the next file.
    incoming_.reset();
    if (text == kWakeText) {
        QueueLine(kGreeting);
        return;
    }
    RunCommand(StripLineEnd(text));
}

void DeviceModel::TakeFileBytes(std::span<const std::uint8_t> payload) {
    if (!incoming_) {
        // The first data frame after a finished or dropped file starts a new count.
        incoming_.emplace();
    }
    incoming_->size += payload.size();
    incoming_->crc.Update(payload);
}

void DeviceModel::FinishIncomingFile() {
    QueueLine(FileReport(incoming_->size, incoming_->crc.Value()));
    incoming_.reset();
}

void DeviceModel::RunCommand(std::string_view line) {
    const std::vector<std::string_view> words = SplitWords(line);
    const Command* command = words.empty() ? nullptr : FindCommand(words.front());
    if (command == nullptr) {
        // When the first word is no command, the whole line is echoed as given, leading blanks
        // included; a blank line is echoed as an empty line.
        QueueLine(line);
        return;
    }
    const std::optional<std::uint64_t> argument = ParseArgument(*command, words);
    if (!argument) {
        QueueLine(std::string("error: usage: ").append(command->usage));
        return;
    }
    const std::uint64_t number = *argument;
    switch (command->id) {
        case CommandId::kHelp:
            QueueText(kHelpText);
            return;
        case CommandId::kVer:
            QueueLine(kVersion);
            return;
        case CommandId::kSend:
            // The announcement is queued first, so it reaches the host before the file's first
            // frame.
            QueueLine("sending " + std::to_string(number) + " bytes");
            output_.emplace_back(OutgoingFile{number, 0});
            return;
        case CommandId::kFlood:
            if (number > 0) {
                output_.emplace_back(OutgoingFlood{number, 0});
            }
            return;
        case CommandId::kUnplug:
            // The range check caps `number` at 600000, so the cast to 32 bits keeps its value.
            unplugRequest_ = static_cast<std::uint32_t>(number);
            return;
    }
}

void DeviceModel::QueueText(std::string_view text) {
    while (!text.empty()) {
        // A longer text is split into frames of 4091 characters, each with its own NUL; a
        // 5000-character text becomes 4091 plus 909.
        const std::size_t chunk = std::min(text.size(), kMaxTextSize);
        output_.emplace_back(MakeTextFrame(text.substr(0, chunk)));
        text.remove_prefix(chunk);
    }
}

void DeviceModel::QueueLine(std::string_view text) {
    // CR LF is added before the split, so a long line's line end lands in its last frame.
    QueueText(std::string(text).append("\r\n"));
}

}  // namespace corvexusb
