// Line input: key events in, the lines handed to the link, and the terminal's state out.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "link/line_sender.h"
#include "terminal/fake_view_host.h"
#include "terminal/terminal_view.h"

namespace {

// Records each line; a reply stands for a report the link appends while sending.
class RecordingSender : public LineSender {
  public:
    // The reply is copied; an empty reply means nothing is appended.
    RecordingSender(COmbrixtp2View& view, std::string reply) : m_view(view), m_reply(reply) {}

    // The reply goes in through the view while the line is being sent, so the tests see where text
    // arriving mid-send ends up relative to the line break. Every send reports 0.
    int SendLine(const std::string& line) override {
        lines.push_back(line);
        if (!m_reply.empty()) {
            m_view.AppendOutput(m_reply);
        }
        return 0;
    }

    std::vector<std::string> lines;

  private:
    COmbrixtp2View& m_view;
    std::string m_reply;
};

// One scripted action; vk and alt apply only to key steps, sel only to Click.
struct Step {
    enum Kind { Output, Echo, Load, Click, Type, KeyDown, KeyUp, Press } kind;
    std::string text;  // Output, Echo, Load, Type: the text; keys: the characters produced
    unsigned vk = 0;
    bool alt = false;
    Selection sel = {};  // Click
};

Step Out(std::string text) {
    return {Step::Output, std::move(text)};
}
Step Echo(std::string text) {
    return {Step::Echo, std::move(text)};
}
Step Load(std::string text) {
    return {Step::Load, std::move(text)};
}
Step Click(int start, int end) {
    return {Step::Click, {}, 0, false, {start, end}};
}
Step Type(std::string text) {
    return {Step::Type, std::move(text)};
}
// Down and Up let a test hold a key down so that it repeats; Press is a down followed by an up.
Step Down(unsigned vk, std::string chars = {}) {
    return {Step::KeyDown, std::move(chars), vk};
}
Step Up(unsigned vk) {
    return {Step::KeyUp, {}, vk};
}
Step Press(unsigned vk, std::string chars = {}) {
    return {Step::Press, std::move(chars), vk};
}
Step AltPress(unsigned vk, std::string chars) {
    return {Step::Press, std::move(chars), vk, true};
}
// Enter and Backspace carry the characters their keys produce, as a real keystroke does.
const Step kEnter = Press(VK_RETURN, "\r");
const Step kBackspace = Press(VK_BACK, "\b");

// The key code a character is typed with: letters and digits have their own, the rest a
// punctuation key's.
unsigned KeyOf(char ch) {
    // For example 'a' gives 0x41 ('A') and '7' gives 0x37, while '>' and ' ' both give 0xBA.
    constexpr unsigned kPunctuationKey = 0xBA;
    const bool own = std::isalnum(static_cast<unsigned char>(ch)) != 0;
    return own ? static_cast<unsigned>(std::toupper(static_cast<unsigned char>(ch)))
               : kPunctuationKey;
}

// Output and Echo go through the view, while Load and Click act on the edit control directly, as
// the window would without the view seeing them. Type turns each character into its own Press. The
// key event is built for every step but read only by key steps.
void Apply(COmbrixtp2View& view, const Step& step) {
    const KeyEvent key{.nChar = step.vk, .chars = step.text, .alt = step.alt};
    switch (step.kind) {
        case Step::Output:
            view.AppendOutput(step.text);
            break;
        case Step::Echo:
            view.EchoLine(step.text);
            break;
        case Step::Load:
            view.GetEditCtrl().SetWindowText(step.text);
            break;
        case Step::Click:
            view.GetEditCtrl().SetSel(step.sel.start, step.sel.end);
            break;
        case Step::Type:
            for (const char ch : step.text) {
                Apply(view, Press(KeyOf(ch), std::string(1, ch)));
            }
            break;
        case Step::KeyDown:
            view.HandleKeyDown(key);
            break;
        case Step::KeyUp:
            view.HandleKeyUp(key);
            break;
        case Step::Press:
            view.HandleKeyDown(key);
            view.HandleKeyUp(key);
            break;
    }
}

// The expected results after all the steps. modified is the edit control's modified flag; sel is
// checked only when given. limit goes to LimitText before any step runs.
struct LineInputCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> linesSent;
    std::string text;
    int inputStart;
    bool modified;
    std::optional<Selection> sel = std::nullopt;
    std::string reply = {};  // appended by the link while it sends a line
    int limit = 10240;
};

// Typed characters always go to the end of the text. The line sent runs from the input start to
// the end, and Enter leaves the input start where it was; only output moves it, to the new end of
// the text.
TEST(LineInput, KeysBuildLinesAtTheEndAndEnterSendsThem) {
    const std::string path = "/tmp/a.bin";
    // Backspace after the 14-character output drops its last character, yet the input start stays
    // at 14. So x lands at 13, before the start, and only y is sent. A loaded text shorter than
    // the input start lowers the start to its length, 5. With Enter held, each repeat sends from
    // the unchanged start, including the earlier breaks. With limit 10 and 8 characters already
    // there, only ab fits and the break is refused.
    const LineInputCase cases[] = {
        {"a, b, Enter", {Out("> "), Type("ab"), kEnter}, {"ab"}, "> ab\r\n", 2, false},
        {"Enter right after output: an empty line",
         {Out("ready\r\n"), kEnter},
         {""},
         "ready\r\n\r\n",
         7,
         false},
        {"a click into the output, then a key: typed at the end",
         {Out("hello world"), Click(2, 5), Type("x")},
         {},
         "hello worldx",
         11,
         true,
         Selection{12, 12}},
        {"a click, then Enter: the line is sent, the break goes in at the click",
         {Out("hello world"), Type("ab"), Click(5, 5), kEnter},
         {"ab"},
         "hello\r\n worldab",
         11,
         false,
         Selection{7, 7}},
        {"Backspace into output of 14, then x, y, Enter: the line is y",
         {Out("\r\nUSB Opened\r\n"), kBackspace, Type("xy"), kEnter},
         {"y"},
         "\r\nUSB Opened\rxy\r\n",
         14,
         false},
        {"one character, three Backspaces, Enter: an empty line",
         {Out("ok"), Type("a"), kBackspace, kBackspace, kBackspace, kEnter},
         {""},
         "\r\n",
         0,
         false},
        {"Enter held down after ab: each repeat sends the line so far",
         {Out("> "), Type("ab"), Down(VK_RETURN, "\r"), Down(VK_RETURN, "\r"),
          Down(VK_RETURN, "\r"), Up(VK_RETURN)},
         {"ab", "ab\r\n", "ab\r\n\r\n"},
         "> ab\r\n\r\n\r\n",
         2,
         false},
        {"Shift alone with a mouse selection: it collapses to the end, a line starts",
         {Out("hello world"), Click(0, 5), Press(VK_SHIFT)},
         {},
         "hello world",
         11,
         true,
         Selection{11, 11}},
        {"Ctrl alone does the same",
         {Out("hello world"), Click(0, 5), Press(VK_CONTROL)},
         {},
         "hello world",
         11,
         true,
         Selection{11, 11}},
        {"Alt+key leaves the selection alone",
         {Out("hello world"), Click(0, 5), AltPress('F', "f")},
         {},
         "hello world",
         11,
         false,
         Selection{0, 5}},
        {"an echoed path, then z and Enter: path, CR LF and z",
         {Out("> "), Echo(path), Type("z"), kEnter},
         {path + "\r\nz"},
         "> " + path + "\r\nz\r\n",
         2,
         false},
        {"output while ab is typed: ab is never sent",
         {Out("> "), Type("ab"), Out("\r\nUSB Closed\r\n"), Type("c"), kEnter},
         {"c"},
         "> ab\r\nUSB Closed\r\nc\r\n",
         18,
         false},
        {"a loaded text, then Enter: from the old input start",
         {Out("0123456789"), Load("line one\r\nline two"), kEnter},
         {"line two"},
         "\r\nline one\r\nline two",
         10,
         false},
        {"a loaded text shorter than the input start: the start is lowered",
         {Out("0123456789"), Load("short"), kEnter},
         {""},
         "\r\nshort",
         5,
         false},
        {"a report of the send comes before the line break",
         {Out("> "), Type("ab"), kEnter},
         {"ab"},
         "> ab\r\nUSB Disconnected\r\n\r\n",
         24,
         false,
         std::nullopt,
         "\r\nUSB Disconnected\r\n"},
        {"at the limit: characters and the line break stay out, Enter still sends",
         {Out("12345678"), Type("abc"), kEnter},
         {"ab"},
         "12345678ab",
         8,
         false,
         std::nullopt,
         {},
         10},
        {"an arrow moves the caret for that one key only",
         {Out("> "), Type("ab"), Press(VK_LEFT), Press(VK_HOME), Type("c")},
         {},
         "> abc",
         2,
         true,
         Selection{5, 5}},
        {"Delete finds nothing after the caret",
         {Out("> "), Type("ab"), Click(0, 0), Press(VK_DELETE)},
         {},
         "> ab",
         2,
         true},
    };
    // Each case gets a fresh view, so no text, selection or input start carries over between
    // cases.
    for (const LineInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        COmbrixtp2View view;
        // The sender needs the view to append its reply, so the view is made first.
        RecordingSender sender(view, c.reply);
        view.SetLineSender(&sender);
        // The limit is set before any step, since typing and Enter both check it.
        view.GetEditCtrl().LimitText(c.limit);

        for (const Step& step : c.steps) {
            Apply(view, step);
        }

        const EditControl& edit = view.GetEditCtrl();
        EXPECT_EQ(sender.lines, c.linesSent);
        EXPECT_EQ(edit.GetWindowText(), c.text);
        EXPECT_EQ(view.GetInputStart(), c.inputStart);
        EXPECT_EQ(edit.GetModify(), c.modified);
        if (c.sel) {
            EXPECT_EQ(edit.GetSel(), *c.sel);
        }
    }
}

// Without a line sender, Enter still appends the break and clears the modified flag.
TEST(LineInput, WithoutALinkEnterStillEndsTheLine) {
    COmbrixtp2View view;
    view.AppendOutput("> ");
    Apply(view, Type("ab"));
    Apply(view, kEnter);
    EXPECT_EQ(view.GetEditCtrl().GetWindowText(), "> ab\r\n");
    EXPECT_FALSE(view.GetEditCtrl().GetModify());
}

// A key as the window hands it over, with the modifiers held.
struct HeldKey {
    unsigned vk;
    std::string chars;
    bool shift = false;
    bool control = false;
};

// Each case starts from the output "> hello", then "ab" typed, then "hello" selected at 2 to 7.
// Pressing Ctrl or Shift alone first collapses that selection to the end, 9, so the control's own
// keys act from there. Each Shift+Left starts again from the end, giving 8 to 9 rather than 7 to
// 9. Ctrl+Z removes "ab", so the final Enter sends an empty line.
TEST(LineInput, TheControlsOwnKeysWorkFromTheEndOfTheText) {
    const HeldKey ctrl{VK_CONTROL, {}, false, true};
    const HeldKey shift{VK_SHIFT, {}, true, false};
    const struct {
        const char* what;
        std::vector<HeldKey> keys;  // after output "> hello", "ab" typed, "hello" clicked;
                                    // "pasted" on the clipboard
        std::string text;
        Selection sel;
        int caret;
        std::vector<std::string> linesSent;  // by a last Enter
    } cases[] = {
        {"Ctrl+V pastes at the end, not at the click",
         {ctrl, {'V', "\x16", false, true}},
         "> helloabpasted",
         {15, 15},
         15,
         {"abpasted"}},
        {"Ctrl+C copies nothing: Ctrl has collapsed the selection at the end",
         {ctrl, {'C', "\x03", false, true}},
         "> helloab",
         {9, 9},
         9,
         {"ab"}},
        {"Ctrl+Insert likewise", {ctrl, {0x2D, {}, false, true}}, "> helloab", {9, 9}, 9, {"ab"}},
        {"Ctrl+X cuts nothing", {ctrl, {'X', "\x18", false, true}}, "> helloab", {9, 9}, 9, {"ab"}},
        {"Ctrl+Z undoes the typing; the line stays under way",
         {ctrl, {'Z', "\x1a", false, true}},
         "> hello",
         {7, 7},
         7,
         {""}},
        {"Shift+Home selects from the end back to the line's start",
         {shift, {VK_HOME, {}, true, false}},
         "> helloab",
         {0, 9},
         0,
         {"ab"}},
        {"Shift+Left twice: each from the end, so one character",
         {shift, {VK_LEFT, {}, true, false}, {VK_LEFT, {}, true, false}},
         "> helloab",
         {8, 9},
         8,
         {"ab"}},
        {"Ctrl+Shift+Home selects the whole text",
         {ctrl, {VK_HOME, {}, true, true}},
         "> helloab",
         {0, 9},
         0,
         {"ab"}},
        {"Ctrl+End and Left: one character back from the end",
         {ctrl, {VK_END, {}, false, true}, {VK_LEFT, {}}},
         "> helloab",
         {8, 8},
         8,
         {"ab"}},
        {"a typed key after a selection goes to the end",
         {shift, {VK_HOME, {}, true, false}, {'X', "x"}},
         "> helloabx",
         {10, 10},
         10,
         {"abx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COmbrixtp2View view;
        FakeViewHost host(view);
        view.SetHost(&host);
        RecordingSender sender(view, "");
        view.SetLineSender(&sender);
        // The clipboard starts with text, so any copy or cut would show up as a change to it.
        host.clipboard = "pasted";
        Apply(view, Out("> hello"));
        Apply(view, Type("ab"));
        Apply(view, Click(2, 7));
        for (const HeldKey& held : c.keys) {
            const KeyEvent key{.nChar = held.vk,
                               .chars = held.chars,
                               .shift = held.shift,
                               .control = held.control};
            view.HandleKeyDown(key);
            view.HandleKeyUp(key);
        }
        EXPECT_EQ(view.GetEditCtrl().GetWindowText(), c.text);
        EXPECT_EQ(view.GetEditCtrl().GetSel(), c.sel);
        EXPECT_EQ(view.GetEditCtrl().GetCaret(), c.caret);
        EXPECT_EQ(host.clipboard, "pasted");  // nothing copied or cut
        // Pressing Ctrl or Shift alone already set the flag, so it holds even where nothing was
        // typed.
        EXPECT_TRUE(view.GetEditCtrl().GetModify());
        // The final Enter shows what the input line holds after the keys.
        Apply(view, kEnter);
        EXPECT_EQ(sender.lines, c.linesSent);
        // host was declared after view, so it is destroyed first; detaching it means the view
        // never keeps a pointer to a destroyed host.
        view.SetHost(nullptr);
    }
}

}  // namespace
