// Frame bytes as the device sees them, and how received headers are read.
#include "link/frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case in HostFramesAreByteExact fills all of g_txFrame with this value first, so any byte
// the builder skipped would still read 0xEE and fail the comparison.
constexpr std::uint8_t kStale = 0xEE;  // what the buffer held before: shows every byte written

// The header is taken by value, so the caller's bytes stay unchanged and the returned copy is that
// header with the payload appended, as each expected frame is written.
Bytes Concat(Bytes header, const Bytes& payload) {
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

Bytes Repeated(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

Bytes TxBytes(int count) {
    // The frame struct is read as raw memory from its start, so the expected bytes in each case
    // are compared with g_txFrame's layout exactly as it lies in memory.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&g_txFrame);
    return Bytes(bytes, bytes + count);
}

// Puts a file's chunk where sending reads it: straight into the payload area.
int FileFrameOf(const Bytes& chunk) {
    // The chunk must already sit in the payload before FinishFileFrame runs, because the finisher
    // is given only the count; the "end of file" case shows that a count of 0 yields the header
    // 0x00 0x04 0x80 0x01.
    std::memcpy(g_txFrame.payload, chunk.data(), chunk.size());
    return FinishFileFrame(static_cast<int>(chunk.size()));
}

// One case: a name for the trace, a builder that fills g_txFrame and returns the frame's length,
// and the bytes it must produce.
struct BuiltFrame {
    const char* what;
    std::function<int()> build;
    Bytes expected;  // the whole frame; its size is the length the builder must return
};

TEST(Frames, HostFramesAreByteExact) {
    // Text of FRAME_MAX_TEXT bytes plus the 4-byte header and the closing NUL makes 0x1000 = 4096
    // bytes, the length written in that case's header.
    const std::string longest(FRAME_MAX_TEXT, 'x');
    // File frames carry no NUL, so FRAME_MAX_PAYLOAD bytes plus the header also come to 4096.
    const Bytes fullChunk = Repeated(0x5A, FRAME_MAX_PAYLOAD);
    const BuiltFrame cases[] = {
        {"empty text", [] { return BuildTextFrame(""); }, {0x00, 0x05, 0x00, 0x00, 0x00}},
        {"abc",
         [] { return BuildTextFrame("abc"); },
         {0x00, 0x08, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00}},
        {"wake frame", [] { return BuildTextFrame("\n"); }, {0x00, 0x06, 0x00, 0x00, 0x0A, 0x00}},
        {"text carried unchanged",
         [] { return BuildTextFrame("a\r\n\xff"); },
         {0x00, 0x09, 0x00, 0x00, 0x61, 0x0D, 0x0A, 0xFF, 0x00}},
        {"longest text: 4096 bytes, NUL in the last byte", [&] { return BuildTextFrame(longest); },
         Concat({0x10, 0x00, 0x00, 0x00}, Concat(Repeated('x', FRAME_MAX_TEXT), {0x00}))},
        {"full file chunk", [&] { return FileFrameOf(fullChunk); },
         Concat({0x10, 0x00, 0x00, 0x01}, fullChunk)},
        {"one-byte chunk", [] { return FileFrameOf({0x7F}); }, {0x00, 0x05, 0x00, 0x01, 0x7F}},
        {"end of file", [] { return FinishFileFrame(0); }, {0x00, 0x04, 0x80, 0x01}},
    };
    for (const BuiltFrame& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&g_txFrame, kStale, sizeof g_txFrame);
        const int length = c.build();
        // The length is asserted before the byte check because TxBytes reads exactly that many
        // bytes; if the length were wrong, the bytes would be compared over the wrong span.
        ASSERT_EQ(length, static_cast<int>(c.expected.size()));
        EXPECT_EQ(TxBytes(length), c.expected);
        // Reading the length back from the built header checks that builder and reader agree on
        // the byte order; for "abc", 0x00 0x08 reads as 8.
        EXPECT_EQ(FrameLength(g_txFrame), length);
    }
}

TEST(Frames, WhatDoesNotFitOneFrameIsRefusedWithNothingWritten) {
    const struct {
        const char* what;
        std::function<int()> build;
    } cases[] = {
        {"text of 4092 bytes", [] { return BuildTextFrame(std::string(FRAME_MAX_TEXT + 1, 'x')); }},
        {"text far too long", [] { return BuildTextFrame(std::string(100000, 'x')); }},
        {"chunk above 4092 bytes", [] { return FinishFileFrame(FRAME_MAX_PAYLOAD + 1); }},
        {"negative chunk count", [] { return FinishFileFrame(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid frame is built first so that the buffer holds known bytes; comparing all
        // FRAME_MAX_BYTES before and after shows that the refused build touched neither header nor
        // payload.
        BuildTextFrame("before");
        const Bytes before = TxBytes(FRAME_MAX_BYTES);
        EXPECT_LT(c.build(), 0);
        EXPECT_EQ(TxBytes(FRAME_MAX_BYTES), before);
    }
}

// Only type 0 counts as text; every other type counts as file data, and the 0x8000 bit marks the
// last frame. For example, 0x12 0x34 0x00 0x02 reads as length 4660 and type 2: file data, not
// last.
TEST(Frames, ReceivedHeadersAreReadBigEndianAndTypedByThreeTests) {
    const struct {
        Bytes header;
        std::uint16_t length;
        std::uint16_t type;
        bool text;
        bool fileData;
        bool lastOfFile;
    } cases[] = {
        {{0x00, 0x08, 0x00, 0x00}, 8, 0x0000, true, false, false},
        {{0x10, 0x00, 0x00, 0x01}, 4096, 0x0001, false, true, false},
        {{0x12, 0x34, 0x00, 0x02}, 0x1234, 0x0002, false, true, false},
        {{0x00, 0x04, 0x80, 0x00}, 4, 0x8000, false, true, true},
        {{0x01, 0x00, 0x80, 0x01}, 256, 0x8001, false, true, true},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFF, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Only the four header bytes are copied over the start of g_rxFrame; the length and the
        // type are both read from them.
        std::memcpy(&g_rxFrame, c.header.data(), c.header.size());
        EXPECT_EQ(FrameLength(g_rxFrame), c.length);
        const std::uint16_t type = FrameType(g_rxFrame);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(IsTextFrame(type), c.text);
        EXPECT_EQ(IsFileDataFrame(type), c.fileData);
        EXPECT_EQ(IsLastFileFrame(type), c.lastOfFile);
    }
}

}  // namespace
