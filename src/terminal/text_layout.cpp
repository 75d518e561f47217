/*
 * Keeps a copy of the terminal text split into lines at CR, LF or CR LF and wrapped into rows at a
 * width, so that rows, caret positions and x offsets can be looked up. Update drops a trimmed
 * front, diffs the rest against the new text, and ReplaceRange remakes only the lines the edit
 * touches, shifting the starts of those after it. Each line keeps its wrap offsets, and m_firstRow
 * holds each line's first row plus the total at the end, so row lookups are binary searches.
 * SetMetrics and SetWidth only mark rows stale; the next Update rewraps every line.
 */
#include "terminal/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/utf8_text.h"

namespace {

// The length of the common start of `a` and `b`, compared a block at a time.
std::size_t CommonPrefix(const std::string& a, const std::string& b) {
    // Whole blocks are compared with memcmp first, so a long unchanged text costs few calls; the
    // byte loop then finds the exact end.
    constexpr std::size_t kBlock = 4096;
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t same = 0;
    while (same + kBlock <= limit && std::memcmp(a.data() + same, b.data() + same, kBlock) == 0) {
        same += kBlock;
    }
    while (same < limit && a[same] == b[same]) {
        ++same;
    }
    return same;
}

// The length of the common end of `a` and `b`, not reaching into their first `prefix` bytes.
std::size_t CommonSuffix(const std::string& a, const std::string& b, std::size_t prefix) {
    // Capping at the shorter length minus `prefix` keeps the suffix from overlapping the prefix in
    // either string. Example: old "abc", new "abXbc" give prefix 2, limit 1, suffix 1, so Update
    // sees 0 bytes removed and 2 inserted.
    const std::size_t limit = std::min(a.size(), b.size()) - prefix;
    std::size_t same = 0;
    while (same < limit && a[a.size() - 1 - same] == b[b.size() - 1 - same]) {
        ++same;
    }
    return same;
}

bool IsLineBreakByte(char ch) {
    return ch == '\r' || ch == '\n';
}

bool IsWrapPoint(char32_t shown) {
    return shown == ' ' || shown == '\t';
}

}  // namespace

TextLayout::TextLayout() {
    // Each character is one unit wide and tab stops fall every 8 units until SetMetrics says
    // otherwise; the one empty line of one row matches the empty text.
    SetMetrics([](char32_t) { return 1.0; }, 8);
    m_lines.push_back(Line{});
    m_firstRow = {0, 1};
}

void TextLayout::SetMetrics(Advance advance, double tabWidth) {
    m_advance = std::move(advance);
    m_tabWidth = std::max(tabWidth, 1e-3);
    // -1 marks a width not yet measured; CharWidth never stores a negative width, so the mark
    // stays unambiguous.
    m_narrowWidths.fill(-1);
    m_otherWidths.clear();
    m_rowsValid = false;
}

void TextLayout::SetWidth(double width) {
    if (width != m_width) {
        m_width = width;
        m_rowsValid = false;
    }
}

void TextLayout::Update(const std::string& text, std::size_t trimmedFront) {
    // A trimmed count larger than the held text just empties the copy before the diff.
    const std::size_t trimmed = std::min(trimmedFront, m_text.size());
    if (trimmed > 0) {
        m_text.erase(0, trimmed);
        ReplaceRange(0, static_cast<int>(trimmed), 0);
    }
    const std::size_t prefix = CommonPrefix(m_text, text);
    const std::size_t suffix = CommonSuffix(m_text, text, prefix);
    const std::size_t removed = m_text.size() - prefix - suffix;
    const std::size_t inserted = text.size() - prefix - suffix;
    if (removed > 0 || inserted > 0) {
        m_text.replace(prefix, removed, text, prefix, inserted);
        ReplaceRange(static_cast<int>(prefix), static_cast<int>(removed),
                     static_cast<int>(inserted));
    }
    // ReplaceRange skips wrapping while rows are stale, so every line gets its wraps here before
    // the rows are counted from 0.
    if (!m_rowsValid) {
        for (Line& line : m_lines) {
            Wrap(line);
        }
        m_rowsValid = true;
        CountRowsFrom(0);
    }
}

// `removed` bytes at `position` of the old text have become `inserted` bytes of m_text. The
// lines from the one holding the byte before `position` (a line break there may join the
// edit) up to the first one that begins wholly inside the unchanged rest are made again; the
// lines after keep their rows and move.
void TextLayout::ReplaceRange(int position, int removed, int inserted) {
    const int oldEnd = position + removed;
    const int shift = inserted - removed;
    // The search starts from the byte before the edit: an LF inserted right after a CR turns a
    // lone-CR break into CR LF, and deleting a break joins the line before it.
    const std::size_t first = LineAtPosition(std::max(position - 1, 0));
    // Only lines starting beyond oldEnd are kept: inserting "ab" at a line starting at 10 (oldEnd
    // 10) puts the text into that line, so it is remade.
    const auto kept =
        std::lower_bound(m_lines.begin() + static_cast<std::ptrdiff_t>(first) + 1, m_lines.end(),
                         oldEnd + 1, [](const Line& line, int at) { return line.start < at; });
    const bool toEnd = kept == m_lines.end();
    // `to` is the first kept line's start in the new text; with none kept, splitting runs to the
    // end and makes the last, break-less line.
    const int to = toEnd ? static_cast<int>(m_text.size()) : kept->start + shift;
    std::vector<Line> made = SplitLines(m_lines[first].start, to, toEnd);
    if (m_rowsValid) {
        for (Line& line : made) {
            Wrap(line);
        }
    }
    for (auto line = kept; line != m_lines.end(); ++line) {
        line->start += shift;
    }
    const auto firstLine = m_lines.begin() + static_cast<std::ptrdiff_t>(first);
    m_lines.erase(firstLine, kept);
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(first), made.begin(), made.end());
    // Counting from `first` is enough because the lines before it kept their rows.
    m_firstRow.resize(m_lines.size() + 1);
    if (m_rowsValid) {
        CountRowsFrom(first);
    }
}

// The lines of m_text from `from`, a line's start, to `to`: the start of a line that follows
// or, with `toEnd`, the end of the text, whose last line has no line break.
std::vector<TextLayout::Line> TextLayout::SplitLines(int from, int to, bool toEnd) const {
    std::vector<Line> lines;
    int position = from;
    for (;;) {
        const auto begin = m_text.begin() + position;
        const int lineEnd = static_cast<int>(
            std::find_if(begin, m_text.begin() + to, IsLineBreakByte) - m_text.begin());
        // With toEnd this is the text's last line, which has no break and is empty when the text
        // is empty or ends in a break, so m_lines is never empty.
        if (lineEnd == to) {
            if (toEnd) {
                lines.push_back(Line{position, to - position, 0, {}});
            }
            return lines;
        }
        const bool crLf = m_text[lineEnd] == '\r' &&
                          lineEnd + 1 < static_cast<int>(m_text.size()) &&
                          m_text[lineEnd + 1] == '\n';
        const int breakLength = crLf ? 2 : 1;
        lines.push_back(Line{position, lineEnd - position, breakLength, {}});
        position = lineEnd + breakLength;
        if (!toEnd && position >= to) {
            return lines;
        }
    }
}

void TextLayout::Wrap(Line& line) {
    line.wraps.clear();
    if (m_width <= 0) {
        return;
    }
    const std::string_view text(m_text);
    const int end = line.start + line.length;
    int rowStart = line.start;
    int afterLastBlank = -1;  // where the row may wrap, after its last blank or tab
    double xAfterLastBlank = 0;
    double x = 0;
    for (int position = line.start; position < end;) {
        const TextChar ch = DecodeChar(text, static_cast<std::size_t>(position));
        const char32_t shown = ShownCharacter(ch.codePoint);
        const double width = shown == '\t' ? TabWidthAt(x) : CharWidth(shown);
        // A row always takes at least one character, and blanks and tabs never wrap: they may hang
        // past the edge, and the row breaks after them.
        if (x + width > m_width && position > rowStart && !IsWrapPoint(shown)) {
            // Characters after the last blank hold no blank or tab, so their widths do not depend
            // on x and subtracting the blank's x is exact. Example: width 10, unit widths, "aaaa
            // bbbbbbb": the eleventh character overflows, the row breaks at offset 5 and x becomes
            // 5.
            if (afterLastBlank > rowStart) {
                rowStart = afterLastBlank;
                x -= xAfterLastBlank;
            } else {
                rowStart = position;
                x = 0;
            }
            line.wraps.push_back(rowStart - line.start);
            afterLastBlank = -1;
            continue;  // the character is measured again at its new place
        }
        x += width;
        position += ch.length;
        if (IsWrapPoint(shown)) {
            afterLastBlank = position;
            xAfterLastBlank = x;
        }
    }
}

void TextLayout::CountRowsFrom(std::size_t lineIndex) {
    m_firstRow.resize(m_lines.size() + 1);
    if (lineIndex == 0) {
        m_firstRow[0] = 0;
    }
    for (std::size_t i = lineIndex; i < m_lines.size(); ++i) {
        m_firstRow[i + 1] = m_firstRow[i] + static_cast<int>(m_lines[i].wraps.size()) + 1;
    }
}

std::size_t TextLayout::LineAtPosition(int position) const {
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                        [](int at, const Line& line) { return at < line.start; });
    return after == m_lines.begin() ? 0 : static_cast<std::size_t>(after - m_lines.begin() - 1);
}

std::size_t TextLayout::LineOfRow(int row) const {
    const auto rowsEnd = m_firstRow.end() - 1;
    // The total at the end is left out of the search, so a row past the end maps to the last line.
    const auto after = std::upper_bound(m_firstRow.begin(), rowsEnd, row);
    return after == m_firstRow.begin() ? 0
                                       : static_cast<std::size_t>(after - m_firstRow.begin() - 1);
}

TextLayout::Row TextLayout::GetRow(int index) const {
    index = std::clamp(index, 0, RowCount() - 1);
    const std::size_t lineIndex = LineOfRow(index);
    const Line& line = m_lines[lineIndex];
    // Row k of a line starts at wrap k - 1; only a line's last row is followed by its break, which
    // `next` skips.
    const auto k = static_cast<std::size_t>(index - m_firstRow[lineIndex]);
    const int start = line.start + (k == 0 ? 0 : line.wraps[k - 1]);
    if (k < line.wraps.size()) {
        const int end = line.start + line.wraps[k];
        return Row{start, end, end};
    }
    const int end = line.start + line.length;
    return Row{start, end, end + line.breakLength};
}

int TextLayout::RowOfPosition(int position) const {
    position = std::clamp(position, 0, static_cast<int>(m_text.size()));
    const std::size_t lineIndex = LineAtPosition(position);
    const Line& line = m_lines[lineIndex];
    const int offset = std::min(position - line.start, line.length);
    // A position at a wrap offset belongs to the row starting there: with wraps {5}, offset 5
    // gives the line's row 1.
    const auto k =
        std::upper_bound(line.wraps.begin(), line.wraps.end(), offset) - line.wraps.begin();
    return m_firstRow[lineIndex] + static_cast<int>(k);
}

double TextLayout::XOfPosition(int position) const {
    double x = 0;
    ForEachChar(RowOfPosition(position), [&](const PlacedChar& ch) {
        if (ch.position + ch.length <= position) {
            x = ch.x + ch.width;
        }
    });
    return x;
}

int TextLayout::PositionAt(int rowIndex, double x) const {
    const Row row = GetRow(rowIndex);
    const bool wraps = row.next == row.end && row.end < static_cast<int>(m_text.size());
    int found = -1;
    int lastStart = row.start;
    ForEachChar(rowIndex, [&](const PlacedChar& ch) {
        if (found < 0 && x < ch.x + ch.width / 2) {
            found = ch.position;
        }
        lastStart = ch.position;
    });
    if (found >= 0) {
        return found;
    }
    // On a wrapped row, x past the last midpoint gives the last character's start, since
    // RowOfPosition would put row.end on the next row.
    return wraps ? lastStart : row.end;
}

void TextLayout::ForEachChar(int rowIndex,
                             const std::function<void(const PlacedChar&)>& visit) const {
    const Row row = GetRow(rowIndex);
    const std::string_view text(m_text);
    double x = 0;
    for (int position = row.start; position < row.end;) {
        const TextChar ch = DecodeChar(text, static_cast<std::size_t>(position));
        const char32_t shown = ShownCharacter(ch.codePoint);
        const double width = shown == '\t' ? TabWidthAt(x) : CharWidth(shown);
        visit(PlacedChar{position, ch.length, shown, x, width});
        x += width;
        position += ch.length;
    }
}

char32_t TextLayout::ShownCharacter(char32_t codePoint) {
    constexpr char32_t kControlPictures = 0x2400;
    constexpr char32_t kDeletePicture = 0x2421;
    // Control bytes other than tab are shown as their Unicode Control Pictures, and DEL as its
    // picture, so each takes visible width.
    if (codePoint < 0x20 && codePoint != '\t') {
        return kControlPictures + codePoint;
    }
    return codePoint == 0x7F ? kDeletePicture : codePoint;
}

double TextLayout::CharWidth(char32_t shown) const {
    if (shown < m_narrowWidths.size()) {
        double& width = m_narrowWidths[shown];
        if (width < 0) {
            width = std::max(0.0, m_advance(shown));
        }
        return width;
    }
    const auto known = m_otherWidths.find(shown);
    if (known != m_otherWidths.end()) {
        return known->second;
    }
    return m_otherWidths[shown] = std::max(0.0, m_advance(shown));
}

// A tab reaches the next tab stop after `x`.
double TextLayout::TabWidthAt(double x) const {
    // Example with stops every 8: at x 3 a tab is 5 wide; at x 8, already on a stop, it is a full
    // 8.
    return m_tabWidth * (std::floor(x / m_tabWidth) + 1) - x;
}
