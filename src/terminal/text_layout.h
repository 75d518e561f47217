#pragma once
// The terminal text broken into rows that fit a width, as the window draws it and the printer
// prints it. A line ends at CR LF, at a lone LF and at a lone CR; a line wider than the width
// wraps after the last blank or tab that leaves the row within it, or else before the first
// character that does not fit (every row holds at least one character). Blanks and tabs at a
// wrap stay at the end of their row even beyond the width.
//
// Characters are read as platform/utf8_text.h says; control characters other than tab are shown as
// their control pictures (U+2400 to U+241F, U+2421 for DEL). Positions are byte indices into
// the text, and every position the layout hands out stands between two characters.
//
// The layout keeps its rows from one update to the next and redoes only the lines an edit
// touched, so appending to a long text, or trimming its front, costs in proportion to the
// change. No toolkit: how wide a character is comes from the caller.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TextLayout {
  public:
    // How wide a character is drawn, for every character but tab. Never negative.
    using Advance = std::function<double(char32_t shown)>;

    struct Row {
        int start = 0;  // its first byte
        int end = 0;    // just past its last byte, before the line break when it ends a line
        int next = 0;   // where the next row begins: `end`, plus the line break's length
        friend bool operator==(const Row&, const Row&) = default;
    };

    // One character of a row as it is drawn.
    struct PlacedChar {
        int position = 0;    // its first byte
        int length = 1;      // its bytes
        char32_t shown = 0;  // the character drawn; '\t' for a tab, which draws nothing
        double x = 0;        // its left edge, from the row's start
        double width = 0;
    };

    // Every character 1 wide, tab stops every 8, no wrapping.
    TextLayout();

    // How wide characters are and how far apart tab stops lie (at least a little above 0).
    // All rows are made again at the next Update.
    void SetMetrics(Advance advance, double tabWidth);
    // The width rows wrap at; 0 or less: they never wrap. All rows are made again at the next
    // Update when it changed.
    void SetWidth(double width);
    double Width() const { return m_width; }

    // Brings the rows up to date with `text`. `trimmedFront` is how many characters have been
    // removed from the front of the text since the last update as far as the caller knows:
    // the rows of the rest are kept then. A wrong count costs time, never a wrong layout.
    void Update(const std::string& text, std::size_t trimmedFront = 0);

    // The text as of the last Update.
    const std::string& Text() const { return m_text; }

    int RowCount() const { return m_firstRow.back(); }  // at least 1
    // Row `index`, clamped to the rows there are.
    Row GetRow(int index) const;
    // The row a caret at `position` (clamped into the text) is drawn on: where a wrapped line
    // continues, the start of the next row.
    int RowOfPosition(int position) const;
    // The x of a caret at `position` within its row. A position inside a character counts as
    // that character's start.
    double XOfPosition(int position) const;
    // The position in `row` nearest to `x`: a character's start, or the row's end when `x`
    // lies past the middle of its last character. In a row that wraps, the end is not
    // offered, since a caret there would be drawn at the start of the next row.
    int PositionAt(int row, double x) const;

    // Calls `visit` for each character of `row`, left to right.
    void ForEachChar(int row, const std::function<void(const PlacedChar&)>& visit) const;

    // The character drawn for `codePoint`: control characters other than tab as their
    // pictures, every other character as itself.
    static char32_t ShownCharacter(char32_t codePoint);

  private:
    struct Line {
        int start = 0;
        int length = 0;          // bytes before its line break
        int breakLength = 0;     // 0 for the text's last line, else 1 (LF, CR) or 2 (CR LF)
        std::vector<int> wraps;  // where its rows after the first begin, from `start`
    };

    void ReplaceRange(int position, int removed, int inserted);
    std::vector<Line> SplitLines(int from, int to, bool toEnd) const;
    void Wrap(Line& line);
    void CountRowsFrom(std::size_t lineIndex);
    std::size_t LineAtPosition(int position) const;
    std::size_t LineOfRow(int row) const;
    double CharWidth(char32_t shown) const;
    double TabWidthAt(double x) const;

    std::string m_text;
    std::vector<Line> m_lines;
    std::vector<int> m_firstRow;  // per line its first row; one more entry: the row count
    Advance m_advance;
    double m_tabWidth = 8;
    double m_width = 0;
    bool m_rowsValid = true;
    // Widths asked for so far: below U+0100 by code point (< 0: not yet known), the rest by map.
    mutable std::array<double, 256> m_narrowWidths{};
    mutable std::unordered_map<char32_t, double> m_otherWidths;
};
