#include "platform/utf8_text.h"

#include <algorithm>
#include <array>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of 0xA0 to 0xFF is Latin-1.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC,       kReplacement, 0x201A, 0x0192, 0x201E, 0x2026,       0x2020, 0x2021,
    0x02C6,       0x2030,       0x0160, 0x2039, 0x0152, kReplacement, 0x017D, kReplacement,
    kReplacement, 0x2018,       0x2019, 0x201C, 0x201D, 0x2022,       0x2013, 0x2014,
    0x02DC,       0x2122,       0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178,
};

unsigned char ByteAt(std::string_view text, std::size_t position) {
    return static_cast<unsigned char>(text[position]);
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length a lead byte announces, with the range its first continuation byte must lie in
// (which rules out overlong forms, surrogates and code points beyond U+10FFFF). Length 1:
// not a lead byte.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead LeadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {1, 0, 0};
}

// The length of the valid sequence at `position`, or 1 when there is none.
int SequenceLength(std::string_view text, std::size_t position) {
    const Lead lead = LeadOf(ByteAt(text, position));
    if (lead.length == 1 || position + lead.length > text.size()) {
        return 1;
    }
    const unsigned char second = ByteAt(text, position + 1);
    if (second < lead.low || second > lead.high) {
        return 1;
    }
    for (int i = 2; i < lead.length; ++i) {
        if (!IsContinuation(ByteAt(text, position + i))) {
            return 1;
        }
    }
    return lead.length;
}

}  // namespace

char32_t ByteAsCharacter(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kWindows1252High[byte - 0x80];
    }
    return byte;
}

TextChar DecodeChar(std::string_view text, std::size_t position) {
    const unsigned char first = ByteAt(text, position);
    const int length = first < 0x80 ? 1 : SequenceLength(text, position);
    if (length == 1) {
        return {1, ByteAsCharacter(first)};
    }
    constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t codePoint = first & kLeadBits[length];
    for (int i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (ByteAt(text, position + i) & 0x3F);
    }
    return {length, codePoint};
}

std::size_t CharacterStart(std::string_view text, std::size_t position) {
    position = std::min(position, text.size());
    // Only a lead byte at most three bytes back, with nothing but continuation bytes after it,
    // can begin a sequence that reaches past `position`.
    for (std::size_t back = 1; back <= 3 && back <= position; ++back) {
        const std::size_t candidate = position - back;
        if (!IsContinuation(ByteAt(text, candidate))) {
            const int length = SequenceLength(text, candidate);
            return candidate + length > position ? candidate : position;
        }
    }
    return position;
}

std::size_t CharacterEnd(std::string_view text, std::size_t position) {
    const std::size_t start = CharacterStart(text, position);
    if (start == std::min(position, text.size())) {
        return start;
    }
    return start + SequenceLength(text, start);
}

std::u32string DecodeText(std::string_view text) {
    std::u32string decoded;
    decoded.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const TextChar ch = DecodeChar(text, position);
        decoded.push_back(ch.codePoint);
        position += ch.length;
    }
    return decoded;
}
