// Reading the terminal's 8-bit text as characters: valid UTF-8 sequences, and every other byte
// on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8_text.h"

namespace {

// One table row: the bytes given to DecodeText and the characters it must return, with `what`
// naming the row in any failure through SCOPED_TRACE.
struct DecodeCase {
    const char* what;
    std::string bytes;
    std::u32string chars;  // as DecodeText reads them
};

// A sequence that is not accepted is never dropped: each of its bytes is read as a character on
// its own. So "overlong two bytes" gives two characters for its two bytes, and "a sequence cut at
// its end" gives three characters for three bytes.
TEST(Utf8Text, ValidSequencesAreCharactersAndEveryOtherByteStandsAlone) {
    const DecodeCase cases[] = {
        {"ASCII", "ab\r\n", U"ab\r\n"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         U"\u00E9\u20AC\U0001F600"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"a lone continuation byte: Latin-1", "\xA9", U"\u00A9"},
        {"0x80 to 0x9F: Windows-1252", "\x80\x85\x9F", U"\u20AC\u2026\u0178"},
        {"bytes Windows-1252 leaves undefined", "\x81\x8D\x8F\x90\x9D",
         U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a sequence cut at its end", "a\xE2\x82", U"a\u00E2\u201A"},
        {"a sequence cut at its start, as trimming leaves it",
         "\x82\xAC"
         "b",
         U"\u201A\u00ACb"},
        {"overlong two bytes", "\xC0\x80", U"\u00C0\u20AC"},
        {"overlong three bytes", "\xE0\x80\xAF", U"\u00E0\u20AC\u00AF"},
        {"a surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\uFFFD\u20AC\u20AC"},
        {"a lead byte followed by ASCII",
         "\xC3"
         "A",
         U"\u00C3A"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeText(c.bytes), c.chars);
    }
}

TEST(Utf8Text, PositionsInsideASequenceMoveToItsStartOrEnd) {
    // a, the euro sign (3 bytes), a cut sequence (2 single bytes), b
    const std::string text =
        "a\xE2\x82\xAC\xE2\x82"
        "b";
    // The text's bytes are a at 0, the euro sign at 1 to 3, the two cut bytes at 4 and 5, and b at
    // 6, so its size is 7. Positions 2 and 3 lie inside the euro sign and move back to 1, while
    // the cut bytes stand alone.
    const std::vector<std::size_t> starts = {0, 1, 1, 1, 4, 5, 6, 7, 8};
    // A position inside the euro sign moves forward to 4, the byte after it. A position that is
    // already a character's start, such as 0, 1 or 4, stays where it is.
    const std::vector<std::size_t> ends = {0, 1, 4, 4, 4, 5, 6, 7, 8};
    for (std::size_t position = 0; position < starts.size(); ++position) {
        SCOPED_TRACE(position);
        // The last position, 8, lies past the end, and std::min turns its expected value into 7,
        // the text's size: a position beyond the text is expected to come back as the size.
        EXPECT_EQ(CharacterStart(text, position), std::min(starts[position], text.size()));
        EXPECT_EQ(CharacterEnd(text, position), std::min(ends[position], text.size()));
    }
}

// Each length DecodeChar returns is summed, and the sum must equal the part's size exactly. A
// length reaching past the end would overshoot, and a zero length would never let the loop finish.
TEST(Utf8Text, ReadingNeverLeavesTheText) {
    // Every byte value at every place, with sequences cut by the end of the text.
    for (int first = 0x80; first < 0x100; ++first) {
        // 0x00 is plain ASCII, 0x80 and 0xBF bound the continuation bytes, 0x9F and 0xA0 lie on
        // either side of the Windows-1252 range, and 0xC0 is a lead byte.
        for (int second : {0x00, 0x80, 0x9F, 0xA0, 0xBF, 0xC0}) {
            const std::string text = {static_cast<char>(first), static_cast<char>(second)};
            // When cut is 1 only the first byte is kept, so every lead byte is also read with
            // nothing after it.
            for (std::size_t cut = 1; cut <= text.size(); ++cut) {
                const std::string part = text.substr(0, cut);
                std::size_t total = 0;
                for (std::size_t at = 0; at < part.size(); at += DecodeChar(part, at).length) {
                    total += DecodeChar(part, at).length;
                }
                EXPECT_EQ(total, part.size());
            }
        }
    }
}

}  // namespace
