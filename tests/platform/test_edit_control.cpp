// The edit-control model: the limit, selection, the modified flag and single-level undo.
#include "platform/edit_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EditControl, StartsEmptyWithTheEditViewsLimit) {
    const EditControl edit;
    EXPECT_EQ(edit.GetWindowText(), "");
    EXPECT_EQ(edit.GetLimitText(), 0xFFFFF);
    EXPECT_EQ(edit.GetSel(), (Selection{0, 0}));
    EXPECT_FALSE(edit.GetModify());
    EXPECT_FALSE(edit.CanUndo());
}

TEST(EditControl, ReplaceSelIsCutAtTheLimit) {
    const struct {
        const char* what;
        int limit;
        std::string text;
        Selection sel;
        std::string inserted;
        std::string after;
        int caret;
    } cases[] = {
        {"fits exactly", 6, "abc", {3, 3}, "xyz", "abcxyz", 6},
        {"cut to the room left", 5, "abc", {3, 3}, "xyz", "abcxy", 5},
        {"at the limit: nothing goes in", 3, "abc", {1, 1}, "xyz", "abc", 1},
        {"the selection's room counts", 4, "abcd", {1, 3}, "xyz", "axyd", 3},
        {"over the limit: the selection goes, nothing comes", 2, "abcd", {0, 2}, "xyz", "cd", 0},
        {"inserted in the middle", 10, "abcd", {2, 2}, "\r\n", "ab\r\ncd", 4},
    };
    // Room is the limit minus the text left outside the selection. With limit 4, "abcd" and {1, 3}
    // selected, 2 characters remain, so "xyz" is cut to "xy", giving "axyd" with the caret at 3.
    // With limit 2 and "cd" left over, the selection is still removed and nothing goes in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditControl edit;
        edit.SetWindowText(c.text);
        edit.LimitText(c.limit);
        edit.SetSel(c.sel.start, c.sel.end);
        // Passing false makes the insert output rather than a user edit; these cases check only
        // text, caret and the modify flag.
        edit.ReplaceSel(c.inserted, false);
        EXPECT_EQ(edit.GetWindowText(), c.after);
        // The caret lands just after what went in, or at the selection's start when nothing did.
        EXPECT_EQ(edit.GetSel(), (Selection{c.caret, c.caret}));
        // The modify flag is set only when the text actually changed.
        EXPECT_EQ(edit.GetModify(), c.after != c.text);
    }
}

TEST(EditControl, SelectionIsClampedIntoTheTextAndOrdered) {
    EditControl edit;
    edit.SetWindowText("abcd");
    // Both ends are clamped into 0..length and then put in order, so -5 becomes 0, 99 becomes 4,
    // and (3, 1) reads back as {1, 3}.
    edit.SetSel(-5, 99);
    EXPECT_EQ(edit.GetSel(), (Selection{0, 4}));
    edit.SetSel(3, 1);
    EXPECT_EQ(edit.GetSel(), (Selection{1, 3}));
}

TEST(EditControl, UndoTakesBackTheLastUserEditAndThenItself) {
    EditControl edit;
    edit.SetWindowText("hello world");
    edit.SetSel(6, 11);
    edit.ReplaceSel("there", true);
    ASSERT_EQ(edit.GetWindowText(), "hello there");
    // Clearing the flag first shows that undo sets it again.
    edit.SetModify(false);

    // Undo brings back the replaced text and selects it again.
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "hello world");
    EXPECT_EQ(edit.GetSel(), (Selection{6, 11}));
    EXPECT_TRUE(edit.GetModify());

    // A second undo takes back the undo itself and leaves undo available, so repeated undos switch
    // between the two texts.
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "hello there");
    EXPECT_TRUE(edit.CanUndo());
}

TEST(EditControl, OutputAndWholeTextReplacementLeaveNothingToUndo) {
    EditControl edit;
    edit.ReplaceSel("typed", true);
    ASSERT_TRUE(edit.CanUndo());
    // Output added with false clears what could be undone, even the typed edit before it.
    edit.ReplaceSel(" output", false);
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_FALSE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "typed output");

    edit.ReplaceSel("!", true);
    // SetWindowText does not apply the limit but keeps it as set. It also puts the caret at 0 and
    // clears both the modify flag and undo.
    edit.LimitText(4);
    edit.SetWindowText("loaded text longer than the limit");
    EXPECT_EQ(edit.GetWindowText(), "loaded text longer than the limit");
    EXPECT_EQ(edit.GetLimitText(), 4);
    EXPECT_EQ(edit.GetSel(), (Selection{0, 0}));
    EXPECT_FALSE(edit.GetModify());
    EXPECT_FALSE(edit.CanUndo());
}

// One key as the control sees it: a key-down, and the character it produces (0 for none).
struct Key {
    unsigned vk;
    char ch = 0;
};

// Sends the key-down first and then the character, if the key has one, as a window delivers them.
void Press(EditControl& edit, const Key& key) {
    edit.ProcessKeyDown(key.vk);
    if (key.ch != 0) {
        edit.ProcessChar(key.ch);
    }
}

const Key kEnter{VK_RETURN, '\r'};
const Key kBackspace{VK_BACK, '\b'};
const Key kDelete{VK_DELETE};
// Char pairs each character with one fixed key-down, so a case's outcome comes from ProcessChar.
Key Char(char ch) {
    return Key{0x41, ch};
}

TEST(EditControl, KeysEditAndMoveTheCaret) {
    const std::string lines = "first line\r\nab\r\nthird";  // lines start at 0, 12 and 16
    // Traces: caret 14 is column 2 of "ab", so Up goes to column 2 of the first line, 2. Down from
    // column 8 finds "ab" shorter and stops at its end, 14. Backspace from 4 in "ab\r\n" removes
    // only the '\n'.
    const struct {
        const char* what;
        std::string text;
        Selection sel;
        std::vector<Key> keys;
        std::string after;
        Selection selAfter;
        // Each case runs at the default limit unless it names its own.
        int limit = EditControl::kDefaultLimit;
    } cases[] = {
        {"a character goes in at the caret", "abd", {2, 2}, {Char('c')}, "abcd", {3, 3}},
        {"a character replaces the selection", "abcd", {1, 3}, {Char('x')}, "axd", {2, 2}},
        {"control characters are ignored",
         "ab",
         {2, 2},
         {Char('\x01'), Char('\x7f')},
         "ab",
         {2, 2}},
        {"Enter puts in CR LF", "ab", {1, 1}, {kEnter}, "a\r\nb", {3, 3}},
        {"Backspace removes one character", "ab\r\n", {4, 4}, {kBackspace}, "ab\r", {3, 3}},
        {"Backspace removes the selection", "abcd", {1, 3}, {kBackspace}, "ad", {1, 1}},
        {"Backspace at the start does nothing", "ab", {0, 0}, {kBackspace}, "ab", {0, 0}},
        {"Delete removes the character after the caret", "abc", {1, 1}, {kDelete}, "ac", {1, 1}},
        {"Delete at the end does nothing", "abc", {3, 3}, {kDelete}, "abc", {3, 3}},
        {"Left and Right move by one, within the text",
         "ab",
         {1, 1},
         {{VK_LEFT}, {VK_LEFT}, {VK_RIGHT}},
         "ab",
         {1, 1}},
        {"Left and Right collapse a selection", "abcd", {1, 3}, {{VK_LEFT}}, "abcd", {1, 1}},
        {"Right collapses to the end", "abcd", {1, 3}, {{VK_RIGHT}}, "abcd", {3, 3}},
        {"Home and End stay in the caret's line", lines, {14, 14}, {{VK_HOME}}, lines, {12, 12}},
        {"End stops before the line break", lines, {12, 12}, {{VK_END}}, lines, {14, 14}},
        {"Up keeps the column", lines, {14, 14}, {{VK_UP}}, lines, {2, 2}},
        {"Down to a shorter line stops at its end", lines, {8, 8}, {{VK_DOWN}}, lines, {14, 14}},
        {"Up on the first line stays", lines, {3, 3}, {{VK_UP}}, lines, {3, 3}},
        {"Down on the last line stays", lines, {18, 18}, {{VK_DOWN}}, lines, {18, 18}},
        {"a character past the limit stays out", "abc", {3, 3}, {Char('d')}, "abc", {3, 3}, 3},
        {"a line break is not split at the limit", "abc", {3, 3}, {kEnter}, "abc", {3, 3}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditControl edit;
        edit.SetWindowText(c.text);
        // The limit is set after the text, since SetWindowText ignores it. With limit 4 and "abc"
        // only one character fits, so Enter's CR LF, which needs two, is left out whole.
        edit.LimitText(c.limit);
        edit.SetSel(c.sel.start, c.sel.end);
        for (const Key& key : c.keys) {
            Press(edit, key);
        }
        EXPECT_EQ(edit.GetWindowText(), c.after);
        EXPECT_EQ(edit.GetSel(), c.selAfter);
        EXPECT_EQ(edit.GetModify(), c.after != c.text);
        // Only edits leave something to undo; caret moves keep CanUndo false.
        EXPECT_EQ(edit.CanUndo(), c.after != c.text);
    }
}

TEST(EditControl, ARunOfTypedCharactersIsUndoneAsOne) {
    EditControl edit;
    edit.SetWindowText("> ");
    edit.SetSel(2, 2);
    for (const Key& key : {Char('a'), Char('b'), kEnter}) {
        Press(edit, key);
    }
    // Backspace after typing is an undo step of its own, so one undo brings back only the
    // character it removed.
    Press(edit, kBackspace);
    ASSERT_EQ(edit.GetWindowText(), "> ab\r");
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\n");

    edit.SetSel(6, 6);
    Press(edit, Char('c'));
    Press(edit, Char('d'));
    // The two characters typed in a row are taken back by one undo, and the next undo puts them
    // back.
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\n");
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\ncd");
}

// Rows as a window draws them: each line of the text cut into rows of `width` characters, one
// character 1 wide; a page is `page` rows. The scrolling asked for is added up.
class FixedRows : public EditRows {
  public:
    // Splits the text at each CR LF. A line longer than width becomes full rows marked as
    // wrapping, plus a final row, and an empty line still gets one empty row. For "abcdefghij" at
    // width 4 the rows are 0–4 and 4–8 (both wrapping), then 8–10.
    FixedRows(const std::string& text, int width, int page) : m_page(page) {
        std::size_t lineStart = 0;
        while (true) {
            const std::size_t lineBreak = text.find("\r\n", lineStart);
            const int end = lineBreak == std::string::npos ? static_cast<int>(text.size())
                                                           : static_cast<int>(lineBreak);
            int start = static_cast<int>(lineStart);
            while (end - start > width) {
                m_rows.push_back({start, start + width, true});
                start += width;
            }
            m_rows.push_back({start, end, false});
            if (lineBreak == std::string::npos) {
                break;
            }
            lineStart = lineBreak + 2;
        }
    }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    int RowOfPosition(int position) const override {
        for (int i = 0; i < RowCount(); ++i) {
            const Row& row = m_rows[i];
            // A position at the end of a wrapping row belongs to the next row, while the end of a
            // line's last row stays on that row, before the line break. A position past every row
            // falls to the last row.
            if (position < row.end || (position == row.end && !row.wraps)) {
                return i;
            }
        }
        return RowCount() - 1;
    }
    double XOfPosition(int position) const override {
        // The column within its row, with every character 1 wide.
        return position - m_rows[RowOfPosition(position)].start;
    }
    int PositionAt(int row, double x) const override {
        const Row& r = m_rows[row];
        // A wrapping row's end position belongs to the next row, so x is clamped to end - 1 there:
        // row 0–4 with x 9 gives 3.
        const int last = r.wraps ? r.end - 1 : r.end;
        return std::min(r.start + static_cast<int>(x), last);
    }
    int PageRows() const override { return m_page; }
    // Adds up the scrolling so a test can compare the total with what the page keys asked for.
    void ScrollRows(int rows) override { scrolled += rows; }

    int scrolled = 0;

  private:
    struct Row {
        int start;
        int end;
        bool wraps;  // the line goes on in the next row
    };
    std::vector<Row> m_rows;
    int m_page;
};

struct KeyDown {
    unsigned vk;
    KeyState keys = {};
};
constexpr KeyState kShift{true, false};
constexpr KeyState kCtrl{false, true};
constexpr KeyState kCtrlShift{true, true};

TEST(EditControl, NavigationKeysMoveOrWithShiftExtendTheSelection) {
    // Rows of 4: "abcd" "efgh" "ij" | "kl" | "mnop" "qr"; lines start at 0, 12 and 16.
    const std::string text = "abcdefghij\r\nkl\r\nmnopqr";
    const struct {
        const char* what;
        int anchor;
        int caret;
        std::vector<KeyDown> keys;
        int anchorAfter;
        int caretAfter;
        // The total rows scrolled, negative upward.
        int scrolled = 0;
    } cases[] = {
        {"Shift+Left selects one character back", 5, 5, {{VK_LEFT, kShift}}, 5, 4},
        {"Shift+Left twice selects two", 5, 5, {{VK_LEFT, kShift}, {VK_LEFT, kShift}}, 5, 3},
        {"Shift+Right takes a Shift+Left back",
         5,
         5,
         {{VK_LEFT, kShift}, {VK_RIGHT, kShift}},
         5,
         5},
        {"Shift+Right from a selection's start moves its moving end",
         7,
         3,
         {{VK_RIGHT, kShift}},
         7,
         4},
        {"Left without Shift collapses to the start", 7, 3, {{VK_LEFT}}, 3, 3},
        {"Shift+Home selects back to the line's start", 15, 15, {{VK_HOME, kShift}}, 15, 12},
        {"Shift+End selects to the line's end", 6, 6, {{VK_END, kShift}}, 6, 10},
        {"Ctrl+Home goes to the start of the text", 15, 15, {{VK_HOME, kCtrl}}, 0, 0},
        {"Ctrl+End goes to the end of the text", 3, 3, {{VK_END, kCtrl}}, 22, 22},
        {"Ctrl+Shift+Home selects everything before the caret",
         22,
         22,
         {{VK_HOME, kCtrlShift}},
         22,
         0},
        {"Ctrl+Shift+End selects everything after the caret", 2, 2, {{VK_END, kCtrlShift}}, 2, 22},
        {"Up goes to the row above, as drawn, at the same x", 6, 6, {{VK_UP}}, 2, 2},
        {"Down into a shorter row stops at its end", 7, 7, {{VK_DOWN}}, 10, 10},
        {"Down from a wrapped line's last row goes to the next line", 9, 9, {{VK_DOWN}}, 13, 13},
        {"Up on the first row stays", 2, 2, {{VK_UP}}, 2, 2},
        {"Down on the last row stays", 21, 21, {{VK_DOWN}}, 21, 21},
        {"Shift+Up selects to the row above", 6, 6, {{VK_UP, kShift}}, 6, 2},
        {"Page Up moves a page of rows and scrolls as far", 21, 21, {{VK_PRIOR}}, 13, 13, -2},
        {"Page Up near the top stops at the first row", 6, 6, {{VK_PRIOR}}, 2, 2, -1},
        {"Page Up on the first row neither moves nor scrolls", 1, 1, {{VK_PRIOR}}, 1, 1, 0},
        {"Page Down moves a page down", 1, 1, {{VK_NEXT}}, 9, 9, 2},
        {"Page Down near the end stops at the last row", 13, 13, {{VK_NEXT}}, 21, 21, 2},
        {"Shift+Page Up selects a page back", 22, 22, {{VK_PRIOR, kShift}}, 22, 14, -2},
    };
    // Rows are 0–4, 4–8, 8–10, 12–14, 16–20 and 20–22. Page Up from 21 (row 5, x 1) moves two rows
    // to row 3 at x 1, which is 13, and scrolls -2. From 6 only one row lies above, so it lands on
    // 2 and scrolls -1. Home and End use the line rather than the row, so End from 6 gives 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditControl edit;
        edit.SetWindowText(text);
        // Rows are 4 characters wide, and a page is 2 rows.
        FixedRows rows(text, 4, 2);
        edit.SetRows(&rows);
        // SetSel takes the anchor first and the caret second, and the caret may come before the
        // anchor.
        edit.SetSel(c.anchor, c.caret);
        for (const KeyDown& key : c.keys) {
            // Navigation keys never produce a clipboard request.
            EXPECT_EQ(edit.ProcessKeyDown(key.vk, key.keys), ClipboardRequest::None);
        }
        EXPECT_EQ(edit.GetAnchor(), c.anchorAfter);
        EXPECT_EQ(edit.GetCaret(), c.caretAfter);
        EXPECT_EQ(rows.scrolled, c.scrolled);
        EXPECT_EQ(edit.GetWindowText(), text);
        EXPECT_FALSE(edit.GetModify());
    }
}

TEST(EditControl, WithoutRowsEveryLineIsARowAndAPageIsOne) {
    EditControl edit;
    edit.SetWindowText("first line\r\nab\r\nthird");
    edit.SetSel(18, 18);
    // Without rows, each line is one row and a page is one row. Page Up from 18, column 2 of
    // "third", lands at column 2 of "ab", which is 14.
    edit.ProcessKeyDown(VK_PRIOR);
    EXPECT_EQ(edit.GetSel(), (Selection{14, 14}));
    // Shift+Up keeps the anchor at 14 and moves the caret to column 2 of the first line.
    edit.ProcessKeyDown(VK_UP, kShift);
    EXPECT_EQ(edit.GetSel(), (Selection{2, 14}));
    EXPECT_EQ(edit.GetCaret(), 2);
}

TEST(EditControl, ClipboardKeysAndCharactersAreRequestsAndCtrlZUndoes) {
    const struct {
        const char* what;
        unsigned vk;  // 0: the character alone
        KeyState keys;
        char ch;
        ClipboardRequest request;
    } cases[] = {
        {"Ctrl+Insert copies", VK_INSERT, kCtrl, 0, ClipboardRequest::Copy},
        {"Shift+Insert pastes", VK_INSERT, kShift, 0, ClipboardRequest::Paste},
        {"Shift+Delete cuts", VK_DELETE, kShift, 0, ClipboardRequest::Cut},
        {"Insert alone does nothing", VK_INSERT, {}, 0, ClipboardRequest::None},
        {"Ctrl+C copies", 0, {}, '\x03', ClipboardRequest::Copy},
        {"Ctrl+X cuts", 0, {}, '\x18', ClipboardRequest::Cut},
        {"Ctrl+V pastes", 0, {}, '\x16', ClipboardRequest::Paste},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditControl edit;
        edit.SetWindowText("hello world");
        edit.SetSel(0, 5);
        // A case with vk 0 sends its character alone, with no key-down.
        const ClipboardRequest request =
            c.vk != 0 ? edit.ProcessKeyDown(c.vk, c.keys) : edit.ProcessChar(c.ch);
        EXPECT_EQ(request, c.request);
        // The owner carries the request out; the control itself changes nothing.
        EXPECT_EQ(edit.GetWindowText(), "hello world");
        EXPECT_EQ(edit.GetSel(), (Selection{0, 5}));
        EXPECT_FALSE(edit.GetModify());
    }

    EditControl edit;
    edit.SetWindowText("> ");
    edit.SetSel(2, 2);
    for (const char ch : {'a', 'b'}) {
        edit.ProcessChar(ch);
    }
    // Ctrl+Z is not returned as a request; the control undoes the typed "ab" as one run, and a
    // second Ctrl+Z brings it back.
    EXPECT_EQ(edit.ProcessChar('\x1a'), ClipboardRequest::None);
    EXPECT_EQ(edit.GetWindowText(), "> ");
    EXPECT_EQ(edit.ProcessChar('\x1a'), ClipboardRequest::None);
    EXPECT_EQ(edit.GetWindowText(), "> ab");
}

}  // namespace
