// The rows the terminal is drawn and printed in: line breaks, wrapping, UTF-8, positions, and
// rows kept across edits exactly as a fresh layout would make them.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "terminal/text_layout.h"

// Shows a row as {start, end, next} when a comparison fails.
void PrintTo(const TextLayout::Row& row, std::ostream* out) {
    *out << "{" << row.start << ", " << row.end << ", " << row.next << "}";
}

namespace {

using Row = TextLayout::Row;

std::vector<Row> Rows(const TextLayout& layout) {
    std::vector<Row> rows;
    for (int i = 0; i < layout.RowCount(); ++i) {
        rows.push_back(layout.GetRow(i));
    }
    return rows;
}

TextLayout MakeLayout(const std::string& text, double width = 0, double tabWidth = 8) {
    TextLayout layout;
    layout.SetMetrics([](char32_t) { return 1.0; }, tabWidth);
    layout.SetWidth(width);
    layout.Update(text);
    return layout;
}

struct RowsCase {
    const char* what;
    std::string text;
    double width;
    std::vector<Row> rows;
};

TEST(TextLayout, LinesBreakAtCrLfLfAndCrAndWrapAtTheWidth) {
    const RowsCase cases[] = {
        {"empty", "", 0, {{0, 0, 0}}},
        {"CR LF", "ab\r\ncd", 0, {{0, 2, 4}, {4, 6, 6}}},
        {"a lone LF and a lone CR", "a\nb\rc", 0, {{0, 1, 2}, {2, 3, 4}, {4, 5, 5}}},
        {"LF CR is two breaks", "a\n\rb", 0, {{0, 1, 2}, {2, 2, 3}, {3, 4, 4}}},
        {"a break at the end leaves an empty last row", "a\r\n", 0, {{0, 1, 3}, {3, 3, 3}}},
        {"a CR at the end", "a\r", 0, {{0, 1, 2}, {2, 2, 2}}},
        {"no width: no wrapping", "abcdefghij", 0, {{0, 10, 10}}},
        {"a long word breaks before the first character that does not fit",
         "abcdefghijk",
         5,
         {{0, 5, 5}, {5, 10, 10}, {10, 11, 11}}},
        {"wrapped after the last blank; the blank hangs",
         "hello world",
         5,
         {{0, 6, 6}, {6, 11, 11}}},
        {"blanks beyond the width stay on their row", "ab      cd", 4, {{0, 8, 8}, {8, 10, 10}}},
        {"a word too long for a row after a blank",
         "ab cdefgh",
         5,
         {{0, 3, 3}, {3, 8, 8}, {8, 9, 9}}},
        {"each line wraps by itself", "abcdef\r\nxy", 4, {{0, 4, 4}, {4, 6, 8}, {8, 10, 10}}},
        {"a UTF-8 character is one character",
         "\xC3\xA9"
         "a\xC3\xA9",
         2,
         {{0, 3, 3}, {3, 5, 5}}},
        {"a tab reaches the next stop and may wrap", "a\tbcd", 10, {{0, 2, 2}, {2, 5, 5}}},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rows(MakeLayout(c.text, c.width)), c.rows);
    }
}

TEST(TextLayout, ControlCharactersAreShownAsTheirPictures) {
    EXPECT_EQ(TextLayout::ShownCharacter(0x00), U'\u2400');
    EXPECT_EQ(TextLayout::ShownCharacter(0x1B), U'\u241B');
    EXPECT_EQ(TextLayout::ShownCharacter(0x7F), U'\u2421');
    EXPECT_EQ(TextLayout::ShownCharacter('\t'), U'\t');
    EXPECT_EQ(TextLayout::ShownCharacter(U'\u00E9'), U'\u00E9');

    std::u32string shown;
    MakeLayout(
        "a\x1b"
        "b")
        .ForEachChar(0, [&](const TextLayout::PlacedChar& ch) { shown.push_back(ch.shown); });
    EXPECT_EQ(shown, U"a\u241Bb");
}

TEST(TextLayout, CaretPositionsAndClicksFollowTheRows) {
    const TextLayout layout = MakeLayout(
        "hello world\r\n\xE2\x82\xAC"
        "x",
        5);
    // Rows: "hello " [0,6), "world" [6,11) ending the line, "€x" [13,17).
    EXPECT_EQ(layout.RowOfPosition(5), 0);
    EXPECT_EQ(layout.RowOfPosition(6), 1);   // where the line wraps: the next row's start
    EXPECT_EQ(layout.RowOfPosition(12), 1);  // between CR and LF: the end of the line
    EXPECT_EQ(layout.RowOfPosition(13), 2);
    EXPECT_EQ(layout.RowOfPosition(99), 2);
    EXPECT_DOUBLE_EQ(layout.XOfPosition(5), 5);
    EXPECT_DOUBLE_EQ(layout.XOfPosition(6), 0);
    EXPECT_DOUBLE_EQ(layout.XOfPosition(15), 0);  // inside the euro sign: at its start
    EXPECT_DOUBLE_EQ(layout.XOfPosition(16), 1);

    EXPECT_EQ(layout.PositionAt(0, 99), 5);  // past a wrapping row: before its last character
    EXPECT_EQ(layout.PositionAt(1, 99), 11);
    EXPECT_EQ(layout.PositionAt(1, 0.4), 6);
    EXPECT_EQ(layout.PositionAt(1, 0.6), 7);
    EXPECT_EQ(layout.PositionAt(2, 0.6), 16);  // after the euro sign, never inside it
    EXPECT_EQ(layout.PositionAt(2, -3), 13);
}

// Text made of the pieces that matter to the layout: letters, blanks, tabs, all three line
// breaks, UTF-8 sequences, and bytes of sequences on their own.
std::string RandomText(std::mt19937& random, int length) {
    static const std::vector<std::string> pieces = {
        "a",    "b",    "cd",   " ",        "  ",           "\t",
        "\r\n", "\r",   "\n",   "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xE2", "\x82", "\xAC", "wordy",
    };
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

TEST(TextLayout, RowsKeptAcrossEditsAreThoseOfAFreshLayout) {
    std::mt19937 random(12345);
    for (const double width : {0.0, 3.0, 7.5, 30.0}) {
        TextLayout kept = MakeLayout("", width);
        std::string text;
        for (int step = 0; step < 400; ++step) {
            std::size_t trimmed = 0;
            const auto at = [&](std::size_t size) { return size == 0 ? 0 : random() % (size + 1); };
            switch (random() % 6) {
                case 0:  // output appended
                case 1:
                    text += RandomText(random, 1 + random() % 40);
                    break;
                case 2: {  // output trimmed the front, then appended; the count given as a hint
                    trimmed = at(text.size());
                    text.erase(0, trimmed);
                    text += RandomText(random, random() % 20);
                    break;
                }
                case 3: {  // an edit somewhere: typing, a line break, a paste
                    const std::size_t where = at(text.size());
                    text.insert(where, RandomText(random, 1 + random() % 5));
                    break;
                }
                case 4: {  // a cut or a Backspace, possibly of one byte of a sequence or a break
                    const std::size_t where = at(text.size());
                    text.erase(where, random() % 4);
                    break;
                }
                case 5:  // the whole text replaced, or a wrong hint
                    if (random() % 4 == 0) {
                        text = RandomText(random, random() % 100);
                    } else {
                        trimmed = random() % 10;
                    }
                    break;
            }
            kept.Update(text, trimmed);
            const TextLayout fresh = MakeLayout(text, width);
            ASSERT_EQ(kept.Text(), text);
            ASSERT_EQ(Rows(kept), Rows(fresh)) << "width " << width << ", step " << step;
        }
    }
}

TEST(TextLayout, ANewWidthOrNewMetricsWrapEveryRowAgain) {
    TextLayout layout = MakeLayout("abcdefgh\r\nij", 4);
    EXPECT_EQ(layout.RowCount(), 3);
    layout.SetWidth(8);
    layout.Update(layout.Text());
    EXPECT_EQ(Rows(layout), Rows(MakeLayout("abcdefgh\r\nij", 8)));
    layout.SetMetrics([](char32_t) { return 2.0; }, 16);
    layout.Update(layout.Text());
    EXPECT_EQ(Rows(layout), (std::vector<Row>{{0, 4, 4}, {4, 8, 10}, {10, 12, 12}}));
}

}  // namespace
