// Output appended to the terminal, its trimming at the limit, and echoed lines.
#include "terminal/terminal_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters that differ from their neighbours, so that a cut at the wrong place shows.
std::string Pattern(std::size_t length, char first, int period) {
    // Character i is first + i % period, so Pattern(12, '0', 10) is "012345678901"; a cut shifted
    // by any count under the period changes the compared text.
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(first + static_cast<int>(i % period));
    }
    return text;
}

// Returns the last count characters; count must not exceed the size, or the subtraction wraps and
// substr throws std::out_of_range. A count of 0 gives an empty string.
std::string Tail(const std::string& text, std::size_t count) {
    return text.substr(text.size() - count);
}

// Output must leave the caret collapsed at the end, input starting there, and neither the modified
// flag nor the undo step from the edit made before it.
void ExpectOutputState(const COmbrixtp2View& view) {
    const EditControl& edit = view.GetEditCtrl();
    const int end = edit.GetWindowTextLength();
    EXPECT_EQ(edit.GetSel(), (Selection{end, end}));
    EXPECT_EQ(view.GetInputStart(), end);
    EXPECT_FALSE(edit.GetModify());
    EXPECT_FALSE(edit.CanUndo());
}

TEST(TerminalOutput, AppendTrimsTheOldestTextAtTheLimit) {
    // Once old plus new passes the limit, the oldest text goes until limit - 1024 remain: 10000 +
    // 300 = 10300 keeps 9216 - 300 = 8916 old, so 1084 go. New text longer than 9216 keeps only
    // its last 9216. Under a limit below 1024 the text is filled to the limit instead: 90 + 20
    // against 100 keeps 80 + 20.
    const struct {
        const char* what;
        int limit;
        std::size_t oldLength;
        std::size_t newLength;
        std::size_t keptOld;  // characters of the old text left, counted from its end
        std::size_t keptNew;  // characters of the new text shown, counted from its end
    } cases[] = {
        {"room left", 10240, 100, 10, 100, 10},
        {"room exactly 0: the limit is reached", 10240, 10000, 240, 10000, 240},
        {"room -1: 1025 go", 10240, 10000, 241, 10000 - 1025, 241},
        {"10000 + 300: 1084 go, 9216 after", 10240, 10000, 300, 10000 - 1084, 300},
        {"empty text at the limit", 10240, 10240, 0, 10240, 0},
        {"empty text one over the limit", 10240, 10241, 0, 9216, 0},
        {"old text already over the limit", 10240, 20000, 300, 8916, 300},
        {"new text of limit - 1024", 10240, 5000, 9216, 0, 9216},
        {"new text longer than limit - 1024: its end", 10240, 5000, 9300, 0, 9216},
        {"new text longer than the limit: its end", 10240, 0, 20000, 0, 9216},
        {"first output under the creation limit", 0xFFFFF, 0, 4091, 0, 4091},
        {"a limit too small to keep room: filled to it", 100, 90, 20, 80, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Digits for the old text and letters for the new, so the two cannot be mistaken for each
        // other where they meet.
        const std::string oldText = Pattern(c.oldLength, '0', 10);
        const std::string newText = Pattern(c.newLength, 'a', 26);
        COmbrixtp2View view;
        EditControl& edit = view.GetEditCtrl();
        edit.SetWindowText(oldText);
        if (!oldText.empty()) {  // a user's edit left to undo, and a mouse selection
            edit.SetSel(0, 1);
            edit.ReplaceSel(oldText.substr(0, 1), true);
            edit.SetSel(0, 1);
        }
        // Set after the text, so the old text can already exceed the limit, as in the 20000 case.
        edit.LimitText(c.limit);

        view.AppendOutput(newText);

        const std::string expected = Tail(oldText, c.keptOld) + Tail(newText, c.keptNew);
        EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(expected.size()));
        // Compared with == so that a failure does not print two texts of thousands of characters.
        EXPECT_TRUE(edit.GetWindowText() == expected) << "the text kept differs";
        ExpectOutputState(view);
    }
}

// Limit 15 after "hello world" leaves 4 characters of room: "/tmp/f\r\n" keeps "/tmp", and
// "/tm\r\n" keeps "/tm\r", cutting between CR and LF.
TEST(TerminalOutput, EchoLineReplacesTheSelectionAsIfTyped) {
    const struct {
        const char* what;
        int limit;
        Selection sel;
        std::string echoed;
        std::string after;
        int caret;
    } cases[] = {
        {"a selection is replaced", 10240, {6, 11}, "/tmp/f", "hello /tmp/f\r\n", 14},
        {"at the caret, not at the end", 10240, {2, 2}, "/x", "he/x\r\nllo world", 6},
        {"close to the limit: the text is cut", 15, {11, 11}, "/tmp/f", "hello world/tmp", 15},
        {"close to the limit: the line break is cut", 15, {11, 11}, "/tm", "hello world/tm\r", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COmbrixtp2View view;
        EditControl& edit = view.GetEditCtrl();
        edit.LimitText(c.limit);
        view.AppendOutput("hello world");
        edit.SetSel(c.sel.start, c.sel.end);

        view.EchoLine(c.echoed);

        EXPECT_EQ(edit.GetWindowText(), c.after);
        EXPECT_EQ(edit.GetSel(), (Selection{c.caret, c.caret}));
        EXPECT_TRUE(edit.GetModify());
        // The input start stays at 11, where the output ended, wherever the echo was inserted.
        EXPECT_EQ(view.GetInputStart(), 11);
    }
}

}  // namespace
