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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditControl edit;
        edit.SetWindowText(c.text);
        edit.LimitText(c.limit);
        edit.SetSel(c.sel.start, c.sel.end);
        edit.ReplaceSel(c.inserted, false);
        EXPECT_EQ(edit.GetWindowText(), c.after);
        EXPECT_EQ(edit.GetSel(), (Selection{c.caret, c.caret}));
        EXPECT_EQ(edit.GetModify(), c.after != c.text);
    }
}

TEST(EditControl, SelectionIsClampedIntoTheTextAndOrdered) {
    EditControl edit;
    edit.SetWindowText("abcd");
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
    edit.SetModify(false);

    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "hello world");
    EXPECT_EQ(edit.GetSel(), (Selection{6, 11}));
    EXPECT_TRUE(edit.GetModify());

    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "hello there");
    EXPECT_TRUE(edit.CanUndo());
}

TEST(EditControl, OutputAndWholeTextReplacementLeaveNothingToUndo) {
    EditControl edit;
    edit.ReplaceSel("typed", true);
    ASSERT_TRUE(edit.CanUndo());
    edit.ReplaceSel(" output", false);
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_FALSE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "typed output");

    edit.ReplaceSel("!", true);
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

void Press(EditControl& edit, const Key& key) {
    edit.ProcessKeyDown(key.vk);
    if (key.ch != 0) {
        edit.ProcessChar(key.ch);
    }
}

const Key kEnter{VK_RETURN, '\r'};
const Key kBackspace{VK_BACK, '\b'};
const Key kDelete{VK_DELETE};
Key Char(char ch) {
    return Key{0x41, ch};
}

TEST(EditControl, KeysEditAndMoveTheCaret) {
    const std::string lines = "first line\r\nab\r\nthird";  // lines start at 0, 12 and 16
    const struct {
        const char* what;
        std::string text;
        Selection sel;
        std::vector<Key> keys;
        std::string after;
        Selection selAfter;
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
        edit.LimitText(c.limit);
        edit.SetSel(c.sel.start, c.sel.end);
        for (const Key& key : c.keys) {
            Press(edit, key);
        }
        EXPECT_EQ(edit.GetWindowText(), c.after);
        EXPECT_EQ(edit.GetSel(), c.selAfter);
        EXPECT_EQ(edit.GetModify(), c.after != c.text);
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
    Press(edit, kBackspace);
    ASSERT_EQ(edit.GetWindowText(), "> ab\r");
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\n");

    edit.SetSel(6, 6);
    Press(edit, Char('c'));
    Press(edit, Char('d'));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\n");
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(edit.GetWindowText(), "> ab\r\ncd");
}

}  // namespace
