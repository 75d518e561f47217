#pragma once
// Link frames: the one layout of everything exchanged with the device, in both directions.
//
// A frame is a four-byte header and a payload. The header holds two unsigned 16-bit fields in
// big-endian order: the total length of the frame (header included, 4 to 4096) and the type.
// Frames are never allocated: each is built or received in one of the three static buffers below.

#include <cstdint>
#include <string_view>

constexpr int FRAME_MAX_BYTES = 4096;  // whole frame, header included
constexpr int FRAME_HEADER_BYTES = 4;  // length and type fields
constexpr int FRAME_MAX_PAYLOAD = FRAME_MAX_BYTES - FRAME_HEADER_BYTES;  // 4092
constexpr int FRAME_MAX_TEXT = FRAME_MAX_PAYLOAD - 1;  // 4091: the NUL takes one byte

constexpr std::uint16_t FRAME_TEXT = 0;            // text; payload: the text's bytes and one NUL
constexpr std::uint16_t FRAME_FILE_DATA = 1;       // one chunk of a file, 1 to 4092 bytes
constexpr std::uint16_t FRAME_FILE_END = 0x8001;   // end of a file sent by the host; no payload
constexpr std::uint16_t FRAME_LAST_FLAG = 0x8000;  // set in a received type: the file ends here

// The header as it lies in the buffer: two big-endian fields, kept as bytes so that reading
// and writing them never depends on the host's byte order or on alignment.
struct FrameHeader {
    std::uint8_t length[2];
    std::uint8_t type[2];
};

struct LinkFrame {
    FrameHeader header;
    std::uint8_t payload[FRAME_MAX_PAYLOAD];
};
static_assert(sizeof(LinkFrame) == FRAME_MAX_BYTES, "a frame buffer holds exactly one frame");

// The frame buffers, zero-filled at start. Each holds one frame at a time; building or
// receiving a frame overwrites the one before, and nothing is cleared in between.
// g_txFrame belongs to the UI thread: the wake frame of an open is built in it and handed to
// cxSend from it. g_sendFrame belongs to the thread that sends lines and files (the sender): each
// of their frames is built in it. g_rxFrame belongs to the one receiver thread: cxRcv places each
// received frame in it.
extern LinkFrame g_txFrame;
extern LinkFrame g_sendFrame;
extern LinkFrame g_rxFrame;

// Builds the text frame of `text` in g_txFrame: length = text length + 5, type FRAME_TEXT, the
// text's bytes unchanged at offset 4, then one NUL. No line end is added. The text should hold
// no NUL byte (a receiver reads the text up to the first NUL).
// Returns the frame length (5 to 4096). A text longer than FRAME_MAX_TEXT (4091) bytes does not
// fit one frame: it is refused with -1 and g_txFrame stays unchanged.
int BuildTextFrame(std::string_view text);
// The same, built in `frame`.
int BuildTextFrame(LinkFrame& frame, std::string_view text);

// Completes the file frame whose payload of `payloadCount` bytes has already been read straight
// into g_txFrame.payload: writes the length payloadCount + 4 and the type, FRAME_FILE_DATA when
// payloadCount is above 0, FRAME_FILE_END when it is 0 (the end of the file). The payload is
// left as it is. Returns the frame length (4 to 4096). A count below 0 or above
// FRAME_MAX_PAYLOAD (4092) is refused with -1 and g_txFrame stays unchanged.
int FinishFileFrame(int payloadCount);
// The same, for the payload already read into `frame`.
int FinishFileFrame(LinkFrame& frame, int payloadCount);

// The header fields of a frame, decoded from big-endian. They say what the frame's sender
// wrote; checking them against the count actually received is the reader's task.
std::uint16_t FrameLength(const LinkFrame& frame);
std::uint16_t FrameType(const LinkFrame& frame);

// How the host reads a received type: 0 is text, every other value is file data, and a value
// with FRAME_LAST_FLAG set (0x8000 itself included) is, besides, the last frame of its file.
constexpr bool IsTextFrame(std::uint16_t type) {
    return type == FRAME_TEXT;
}
constexpr bool IsFileDataFrame(std::uint16_t type) {
    return type != FRAME_TEXT;
}
constexpr bool IsLastFileFrame(std::uint16_t type) {
    return (type & FRAME_LAST_FLAG) != 0;
}
