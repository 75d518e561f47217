/*
 * Builds frame headers in caller-chosen buffers, or in the shared g_txFrame through the overloads
 * without a frame, and decodes received ones. Both fields go byte by byte in big-endian order, so
 * the host's byte order never matters. Text frames copy the text and add a NUL. File frames only
 * write a header over a payload already read in place.
 */
#include "link/frames.h"

#include <cstring>

LinkFrame g_txFrame{};
LinkFrame g_sendFrame{};
LinkFrame g_rxFrame{};

namespace {

void WriteBigEndian(std::uint8_t (&field)[2], int value) {
    field[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    field[1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t ReadBigEndian(const std::uint8_t (&field)[2]) {
    // Bytes 0x01 0x00 give 256.
    return static_cast<std::uint16_t>((field[0] << 8) | field[1]);
}

int WriteHeader(LinkFrame& frame, int length, std::uint16_t type) {
    WriteBigEndian(frame.header.length, length);
    WriteBigEndian(frame.header.type, type);
    return length;
}

}  // namespace

int BuildTextFrame(std::string_view text) {
    return BuildTextFrame(g_txFrame, text);
}

int BuildTextFrame(LinkFrame& frame, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(FRAME_MAX_TEXT)) {
        return -1;
    }
    const int textLength = static_cast<int>(text.size());
    // Empty text skips the copy and leaves only the NUL: "hi" gives length 4 + 2 + 1 = 7.
    if (textLength > 0) {
        std::memcpy(frame.payload, text.data(), text.size());
    }
    frame.payload[textLength] = '\0';
    return WriteHeader(frame, FRAME_HEADER_BYTES + textLength + 1, FRAME_TEXT);
}

int FinishFileFrame(int payloadCount) {
    return FinishFileFrame(g_txFrame, payloadCount);
}

int FinishFileFrame(LinkFrame& frame, int payloadCount) {
    if (payloadCount < 0 || payloadCount > FRAME_MAX_PAYLOAD) {
        return -1;
    }
    // A count of 100 gives length 104 and type 1; a count of 0 gives length 4 and the end type
    // 0x8001.
    const std::uint16_t type = payloadCount > 0 ? FRAME_FILE_DATA : FRAME_FILE_END;
    return WriteHeader(frame, FRAME_HEADER_BYTES + payloadCount, type);
}

std::uint16_t FrameLength(const LinkFrame& frame) {
    return ReadBigEndian(frame.header.length);
}

std::uint16_t FrameType(const LinkFrame& frame) {
    return ReadBigEndian(frame.header.type);
}
