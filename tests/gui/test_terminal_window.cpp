// The terminal window with real Qt key and mouse events, offscreen: the line input as the user
// meets it, the edit commands with the system clipboard, Tab, UTF-8 text, and drawing.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <chrono>

#include "gui/terminal_window_fixture.h"
#include "platform/utf8_text.h"
#include "support/frame_bytes.h"

namespace {

using link_double::Fn;

// A click into old output moves the caret there, yet typed characters still go to the end of the
// text and leave the caret collapsed after them.
TEST_F(TerminalWindowTest, TypingLandsAtTheEndAfterAClickIntoTheOutput) {
    view.AppendOutput("hello world\r\n> ");
    Settle();
    // Rows: "", "USB Opened", "hello world", "> "
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 30));
    // The click at x 30 on row 2 must land inside "hello world", whose 11 characters run from
    // hello to hello + 11.
    const std::size_t hello = Text().find("hello");
    ASSERT_GT(Sel().start, static_cast<int>(hello));
    ASSERT_LT(Sel().start, static_cast<int>(hello + 11));

    QTest::keyClicks(window, "ab");
    EXPECT_TRUE(Text().ends_with("hello world\r\n> ab"));
    EXPECT_EQ(Sel(), (Selection{static_cast<int>(Text().size()), static_cast<int>(Text().size())}));
}

// Only the typed text is sent, not the prompt before it, and sending clears the modified flag that
// marks a line in progress.
TEST_F(TerminalWindowTest, EnterSendsTheLineAndBackspaceReachesIntoTheOutput) {
    view.AppendOutput("ok>");
    QTest::keyClicks(window, "ver");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ver"}));
    EXPECT_TRUE(Text().ends_with("ok>ver\r\n"));
    EXPECT_FALSE(view.GetEditCtrl().GetModify());

    view.AppendOutput("ready>");
    QTest::keyClick(window, Qt::Key_Backspace);  // the output's last character goes
    QTest::keyClicks(window, "xy");
    QTest::keyClick(window, Qt::Key_Enter);  // the keypad's Enter
    EXPECT_TRUE(Text().ends_with("readyxy\r\n"));
    // The keypad's Enter ends the line as Return does, adding CR LF after the text and sending one
    // more entry.
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ver", "y"}));
}

// While Enter is held, each repeat sends the line again with the CR LF each earlier press added:
// "ab", then "ab\r\n", then "ab\r\n\r\n"; only the real key-up ends the line.
TEST_F(TerminalWindowTest, AnAutoRepeatedEnterSendsTheLineAgainAtEachRepeat) {
    view.AppendOutput("> ");
    QTest::keyClicks(window, "ab");
    // Held down: presses, each repeat announced by the window system as a repeated release
    // and press, and one real release at the end.
    QTest::simulateEvent(window, true, Qt::Key_Return, {}, "\r", false);
    // Two repeats, each a release and a press flagged as auto-repeat by the last argument.
    for (int repeat = 0; repeat < 2; ++repeat) {
        QTest::simulateEvent(window, false, Qt::Key_Return, {}, "\r", true);
        QTest::simulateEvent(window, true, Qt::Key_Return, {}, "\r", true);
    }
    EXPECT_TRUE(view.GetEditCtrl().GetModify());  // no key-up yet: the line goes on
    // The final, non-repeated release ends the line and clears the modified flag.
    QTest::simulateEvent(window, false, Qt::Key_Return, {}, "\r", false);

    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ab", "ab\r\n", "ab\r\n\r\n"}));
    EXPECT_TRUE(Text().ends_with("> ab\r\n\r\n\r\n"));
    EXPECT_FALSE(view.GetEditCtrl().GetModify());
}

// A double-click selects one word; Alt chords must neither move it nor type, while pressing Shift
// by itself collapses it to the end and begins a line.
TEST_F(TerminalWindowTest, AltKeysAreLeftToTheMenusAndShiftAloneCollapsesTheSelection) {
    view.AppendOutput("hello world");
    Settle();
    QTest::mouseDClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 10));
    const Selection word = Sel();
    ASSERT_EQ(Text().substr(word.start, word.end - word.start), "hello");

    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Sel(), word);
    EXPECT_TRUE(Text().ends_with("hello world"));

    QTest::keyClick(window, Qt::Key_Shift);
    const int end = static_cast<int>(Text().size());
    EXPECT_EQ(Sel(), (Selection{end, end}));
    EXPECT_TRUE(view.GetEditCtrl().GetModify());  // a line has begun
}

// The half-typed "ab" stays in the text before the reply, and only what is typed after the output,
// "c", is sent.
TEST_F(TerminalWindowTest, OutputDuringAHalfTypedLineEndsIt) {
    view.AppendOutput("> ");
    QTest::keyClicks(window, "ab");
    // The reply comes through the link double's receive path rather than AppendOutput, as device
    // output would.
    link_double::QueueFrame(test_frames::TextFrame("reply\r\n> "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text().ends_with("reply\r\n> "); }));
    QTest::keyClicks(window, "c");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(Text().ends_with("> abreply\r\n> c\r\n"));
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"c"}));
}

// Bytes that form UTF-8 reach the clipboard as their character, while a lone Latin-1 byte becomes
// one character on its own, and undo and paste keep the bytes intact.
TEST_F(TerminalWindowTest, CutCopyPasteAndUndoWorkWithTheSystemClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    view.AppendOutput("caf\xC3\xA9 \xE9t\xE9");  // UTF-8, then Latin-1 bytes
    Settle();
    QTest::mouseDClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 10));
    EXPECT_TRUE(view.CanCopy());
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("café"));

    // The last three bytes are E9, t, E9: three characters, so the cut text on the clipboard is
    // "été".
    view.GetEditCtrl().SetSel(static_cast<int>(Text().size()) - 3, static_cast<int>(Text().size()));
    view.OnEditCut();
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("été"));  // each byte as a character
    EXPECT_TRUE(Text().ends_with("caf\xC3\xA9 "));
    EXPECT_TRUE(view.CanUndo());
    view.OnEditUndo();
    EXPECT_TRUE(Text().ends_with("caf\xC3\xA9 \xE9t\xE9"));

    clipboard->setText(QString::fromUtf8("€ 5"));
    EXPECT_TRUE(view.CanPaste());
    view.GetEditCtrl().SetSel(static_cast<int>(Text().size()), static_cast<int>(Text().size()));
    // Pasted text is stored as UTF-8: the euro sign becomes the three bytes E2 82 AC.
    view.OnEditPaste();
    EXPECT_TRUE(Text().ends_with("\xE2\x82\xAC 5"));
    // With an empty clipboard there is nothing to paste.
    clipboard->clear();
    EXPECT_FALSE(view.CanPaste());

    // Typing makes an undo step, which the output that follows then clears.
    QTest::keyClicks(window, "x");
    EXPECT_TRUE(view.CanUndo());
    view.AppendOutput("\r\nmore");
    EXPECT_FALSE(view.CanUndo());  // output leaves nothing to undo
}

// Tab and Shift+Tab each type a tab character instead of moving the focus to the other widget.
TEST_F(TerminalWindowTest, TabStaysInTheTerminal) {
    ASSERT_TRUE(window->hasFocus());
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(window->hasFocus());
    EXPECT_FALSE(otherWidget->hasFocus());
    EXPECT_TRUE(Text().ends_with("\t\t"));
}

// A key whose text is é and an input method's commit of two characters both go in as UTF-8 bytes,
// and Return sends them as typed.
TEST_F(TerminalWindowTest, TypedAndCommittedNonAsciiTextGoesInAsUtf8) {
    view.AppendOutput("> ");
    const QString eAcute = QString::fromUtf8("\xC3\xA9");
    QTest::simulateEvent(window, true, Qt::Key_Eacute, {}, eAcute, false);
    QTest::simulateEvent(window, false, Qt::Key_Eacute, {}, eAcute, false);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(window, &commit);
    EXPECT_TRUE(Text().ends_with("> \xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC"}));
}

TEST_F(TerminalWindowTest, CutUtf8SequencesDrawAndTheCaretNeverStandsInsideOne) {
    // The text is limited to 2048 bytes; the two appends hold 1507 and 1050 bytes, 2557 in all, so
    // the oldest output is trimmed.
    view.GetEditCtrl().LimitText(2048);
    // Output whose trimming cuts a euro sign in two, a sequence cut at its end, control
    // characters, and a long line that wraps.
    view.AppendOutput(
        "\xAC"
        "start " +
        std::string(1500, 'x'));
    std::string line;
    for (int i = 0; i < 80; ++i) {
        line +=
            "gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC"
            "5 ";
    }
    view.AppendOutput("\r\n" + line +
                      "\xE2\x82"
                      "\x1b[0m\r\n");
    Settle();
    // Grabbing the window draws the whole view, which must succeed with the broken sequences and
    // control bytes in it.
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());

    // Whole rows only: the integer division drops a partly visible last row.
    const int rows = window->viewport()->height() / static_cast<int>(LineHeight());
    // Clicks every third pixel of each visible row; CharacterStart gives the first byte of the
    // character at a position, so equality means the caret never lands inside a multi-byte
    // sequence.
    for (int row = 0; row < rows; ++row) {
        for (int x = 0; x < window->viewport()->width(); x += 3) {
            QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, RowPoint(row, x));
            const auto caret = static_cast<std::size_t>(Sel().start);
            ASSERT_EQ(CharacterStart(Text(), caret), caret) << "row " << row << ", x " << x;
        }
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // Returns the base class's result, so the paint still reaches the viewport; the filter only
    // counts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

TEST_F(TerminalWindowTest, AFloodOfOutputIsDrawnAtMostOncePerDisplayFrame) {
    PaintCounter counter;
    window->viewport()->installEventFilter(&counter);
    const auto start = std::chrono::steady_clock::now();
    // Each append is followed by processEvents, so the window could paint after every one if it
    // did not wait for a display frame.
    constexpr int kAppends = 2000;
    for (int i = 0; i < kAppends; ++i) {
        view.AppendOutput("line " + std::to_string(i) + "\r\n");
        QCoreApplication::processEvents();
    }
    Settle();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // One frame per 16 ms, about 60 per second, plus two of slack: 800 ms allows at most 52
    // paints.
    const int frames = static_cast<int>(elapsed.count() / 16) + 2;
    EXPECT_LE(counter.paints, frames) << "in " << elapsed.count() << " ms";
    EXPECT_GE(counter.paints, 1);
    // The output came into view: the last row is shown.
    EXPECT_EQ(window->verticalScrollBar()->value(), window->verticalScrollBar()->maximum());
    EXPECT_GT(window->verticalScrollBar()->maximum(), 0);
}

TEST_F(TerminalWindowTest, LinesWrapAtTheWidthAndNewOutputScrollsIntoView) {
    // Lines wrap at the viewport's width, so there is no horizontal scroll bar.
    EXPECT_FALSE(window->horizontalScrollBar()->isVisible());
    const int before = window->verticalScrollBar()->maximum();
    view.AppendOutput(std::string(2000, 'w'));
    Settle();
    const int wrapped = window->verticalScrollBar()->maximum();
    EXPECT_GT(wrapped, before + 5);  // one line, many rows

    // Scrolled to the top, new output still brings the view back to the last row.
    window->verticalScrollBar()->setValue(0);
    view.AppendOutput("\r\nnew");
    Settle();
    EXPECT_EQ(window->verticalScrollBar()->value(), window->verticalScrollBar()->maximum());

    const int narrow = window->viewport()->width();
    // A wider window wraps the 2000 characters into fewer rows, so the maximum drops; the wait is
    // needed because the new width reaches the viewport through later events.
    frame->resize(1200, 360);  // wider: fewer rows
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->viewport()->width() > narrow; }));
    EXPECT_LT(window->verticalScrollBar()->maximum(), wrapped);
}

// Ctrl+V and Ctrl+Z act at the end of the text even after a click into the output moved the caret.
TEST_F(TerminalWindowTest, CtrlKeysPasteAndUndoAtTheEndOfTheText) {
    view.AppendOutput("hello world\r\n> ");
    Settle();
    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClicks(window, "ab");
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 30));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Text().ends_with("hello world\r\n> abpasted")) << Text();

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Text().ends_with("hello world\r\n> ab")) << Text();

    // Ctrl+C finds the selection collapsed at the end by the Ctrl key itself.
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 2));
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(2, 60));
    ASSERT_LT(Sel().start, Sel().end);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    // The clipboard still holds "pasted" and the text is unchanged, so Ctrl+C neither copied the
    // selection nor typed anything.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pasted");
    EXPECT_TRUE(Text().ends_with("> ab"));

    // The line in progress is still "ab": the paste and its undo left it as it was.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ab"}));
}

// 200 lines and the prompt fill well over a page, so the scroll bar starts at its maximum.
TEST_F(TerminalWindowTest, PageUpScrollsBackAPageAndTheNextKeyComesBackToTheEnd) {
    std::string output;
    for (int i = 0; i < 200; ++i) {
        output += "line " + std::to_string(i) + "\r\n";
    }
    view.AppendOutput(output + "> ");
    Settle();
    QScrollBar* bar = window->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum());
    const int bottom = bar->value();
    const int page = bar->pageStep();

    QTest::keyClick(window, Qt::Key_PageUp);
    Settle();
    EXPECT_EQ(bar->value(), bottom - page);
    // The caret goes up one page from the last row: with, say, 203 rows and a page of 15, row 187,
    // which lies on the newly shown page.
    const int caretRow = window->RowOfPosition(view.GetEditCtrl().GetCaret());
    EXPECT_EQ(caretRow, window->RowCount() - 1 - page);
    EXPECT_GE(caretRow, bar->value());
    EXPECT_LT(caretRow, bar->value() + page);

    // Each Page Up goes from the end again, as every key does.
    QTest::keyClick(window, Qt::Key_PageUp);
    Settle();
    EXPECT_EQ(window->RowOfPosition(view.GetEditCtrl().GetCaret()), caretRow);

    QTest::keyClick(window, Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(bar->value(), bar->maximum());

    // A key typed after Page Up still goes in at the end and scrolls back to the bottom.
    QTest::keyClick(window, Qt::Key_PageUp);
    QTest::keyClicks(window, "x");
    Settle();
    EXPECT_TRUE(Text().ends_with("> x"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The 300 typed characters wrap over several rows; Up moves by drawn row, while Home works on the
// whole line.
TEST_F(TerminalWindowTest, UpGoesByTheRowsAsDrawnAndShiftHomeSelectsTheLine) {
    view.AppendOutput("> ");
    QTest::keyClicks(window, QString(300, QChar('w')));
    Settle();
    EditControl& edit = view.GetEditCtrl();
    const int end = edit.GetWindowTextLength();
    const int lastRow = window->RowOfPosition(end);
    ASSERT_GT(lastRow, window->RowOfPosition(end - 300) + 1);  // the line wraps

    // Up moves to the row above at about the same x, within one line height.
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(window->RowOfPosition(edit.GetCaret()), lastRow - 1);
    EXPECT_NEAR(window->XOfPosition(edit.GetCaret()), window->XOfPosition(end), LineHeight());

    // Shift+Home goes to the start of the logical line, 302 bytes back (the prompt "> " and the
    // 300 typed characters), not just to the start of the drawn row.
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(edit.GetSel(), (Selection{end - 302, end}));
    EXPECT_EQ(edit.GetCaret(), end - 302);

    // Ctrl+Shift+Home extends the selection to the start of the text.
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.GetSel(), (Selection{0, end}));
}

}  // namespace
