// The edit-control model: the limit, selection, the modified flag and single-level undo.
#include "platform/edit_control.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
