/*
 * Checks Crc32 against fixed input and value pairs, fed once whole and once in two-byte pieces, so
 * the state carried between Update calls must give the same value as a single pass. It also checks
 * that Reset discards earlier input.
 */
#include "model/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace {

using corvexusb::Crc32;

// Views the text's bytes as unsigned bytes without copying, so the span is only valid while the
// text it points into exists.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
    std::string_view input;
    std::uint32_t crc;
};

// Published check values of the CRC-32 used by zlib and Ethernet.
constexpr Vector kVectors[] = {
    {"", 0x00000000u},                                             // nothing fed
    {"a", 0xE8B7BE43u},                                            // one byte
    {"123456789", 0xCBF43926u},                                    // the standard check value
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u},  // a longer text
};

TEST(Crc32, MatchesKnownVectorsWholeAndInPieces) {
    for (const Vector& vector : kVectors) {
        SCOPED_TRACE(vector.input);
        Crc32 whole;
        whole.Update(Bytes(vector.input));
        EXPECT_EQ(whole.Value(), vector.crc);

        Crc32 pieces;
        // "123456789" goes in as "12", "34", "56", "78" and then "9", because substr clamps the
        // last piece. The empty input makes no Update call at all, so its value is that of a fresh
        // Crc32.
        for (std::size_t i = 0; i < vector.input.size(); i += 2) {
            pieces.Update(Bytes(vector.input.substr(i, 2)));
        }
        EXPECT_EQ(pieces.Value(), vector.crc);
    }
}

TEST(Crc32, ResetStartsOver) {
    Crc32 crc;
    crc.Update(Bytes("garbage"));
    crc.Reset();
    crc.Update(Bytes("123456789"));
    EXPECT_EQ(crc.Value(), 0xCBF43926u);
}

}  // namespace
