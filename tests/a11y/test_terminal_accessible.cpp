// The terminal as assistive technology reads it, with Qt's accessibility live: the text and
// its offsets, caret, selection, boxes and lines through Qt's accessibility interfaces, edits
// under the keyboard's rules, and the change events, followed as a reader follows them.
#include <QAccessible>
#include <QAccessibleEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/terminal_window_fixture.h"
#include "terminal/qt/terminal_accessible.h"

namespace {

// One row of the offset table. `bytes` is given to AccessibleText, `read` is the QString it must
// read back, and the two lists pair byte positions with the offsets they map to, and offsets with
// the positions they map back to. Offsets count QString units, so a character beyond the Basic
// Multilingual Plane takes two.
struct OffsetCase {
    const char* what;
    std::string bytes;
    QString read;
    std::vector<std::pair<int, int>> positionsToOffsets;
    std::vector<std::pair<int, int>> offsetsToPositions;
};

// Traced for the two-byte case "\xC3\xA9x": bytes 0 and 1 are one character and byte 2 is the
// next, so position 1 (inside the pair) reads as offset 0, position 2 as 1 and position 3 (the
// end) as 2. Going back, offset 1 is byte 2. In the emoji case the character fills bytes 1 to 4
// and offsets 1 and 2, so offset 2 maps to position 1 and position 5 to offset 3.
TEST(AccessibleText, ReadsTheBytesAsDrawnWithOffsetsBothWays) {
    const std::vector<OffsetCase> cases = {
        {"ASCII and line breaks are themselves", "ab\r\nc", "ab\r\nc", {{3, 3}, {5, 5}}, {{4, 4}}},
        {"a two-byte sequence is one character; inside it counts as its start",
         "\xC3\xA9x",
         QString::fromUtf8("\xC3\xA9x"),
         {{1, 0}, {2, 1}, {3, 2}},
         {{1, 2}, {2, 3}}},
        {"a sequence cut short is its bytes, each a character of its own",
         "\xE3\x81",
         QString::fromUtf8("\xC3\xA3\xEF\xBF\xBD"),
         {{1, 1}},
         {{1, 1}}},
        {"beyond the Basic Multilingual Plane: two units, the second counting as the first",
         "a\xF0\x9F\x98\x80z",
         QString::fromUtf8("a\xF0\x9F\x98\x80z"),
         {{1, 1}, {3, 1}, {5, 3}},
         {{2, 1}, {3, 5}}},
        {"control characters as their pictures, tab as itself",
         "\x01\t\x7f",
         QString::fromUtf8("\xE2\x90\x81\t\xE2\x90\xA1"),
         {{2, 2}},
         {{2, 2}}},
        {"offsets out of range are clamped", "ab", "ab", {{-4, 0}, {9, 2}}, {{-1, 0}, {7, 2}}},
    };
    // SCOPED_TRACE tags every failure inside this pass with the case's description, so a failing
    // row can be told from the others.
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // AccessibleText is built straight from the bytes here; these checks need nothing of the
        // window fixture.
        const AccessibleText text(c.bytes);
        EXPECT_EQ(text.Text(), c.read);
        for (const auto& [position, offset] : c.positionsToOffsets) {
            EXPECT_EQ(text.OffsetOf(position), offset) << "position " << position;
        }
        for (const auto& [offset, position] : c.offsetsToPositions) {
            EXPECT_EQ(text.PositionOf(offset), position) << "offset " << offset;
        }
    }
}

// Looks up the window's accessible interface and its text interface once per test; both are
// asserted non-null, so the tests use them without checks.
class TerminalAccessibleTest : public TerminalWindowTest {
  protected:
    void SetUp() override {
        TerminalWindowTest::SetUp();
        accessible = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(accessible, nullptr);
        reader = accessible->textInterface();
        ASSERT_NE(reader, nullptr);
    }

    // Waits until the window has drawn the view's text and selection.
    void Drawn() {
        // The window draws some time after the view changes. qWaitFor polls until the drawn text
        // and selection match the view's, so the reads that follow see settled state; if it times
        // out, the test stops here.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->ShownText() == Text() && window->ShownSelection() == Sel(); }));
    }

    QString ReadAll() const { return reader->text(0, reader->characterCount()); }
    // Uses lastIndexOf so the newest occurrence is found, since the text also holds earlier
    // output; -1 when the part is absent.
    int OffsetOf(const QString& part) const {
        return static_cast<int>(ReadAll().lastIndexOf(part));
    }

    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* reader = nullptr;
};

TEST_F(TerminalAccessibleTest, IsANamedEditableMultiLineTextWithTheTextAsDrawn) {
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Terminal");
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
    const QAccessible::State state = accessible->state();
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.focused);
    EXPECT_NE(accessible->editableTextInterface(), nullptr);

    // \x07 is a control character, so it must read as its control picture, and each two-byte
    // sequence reads as one character.
    view.AppendOutput("gr\xC3\xBC\xC3\x9F\x07\r\nnext");
    Drawn();
    EXPECT_TRUE(
        ReadAll().endsWith(QString::fromUtf8("USB Opened\r\ngr\xC3\xBC\xC3\x9F"
                                             "\xE2\x90\x87\r\nnext")));
    // Each of the two two-byte sequences reads as one character, so the count is two below the
    // byte count; the bell's picture replaces one byte with one character.
    EXPECT_EQ(reader->characterCount(), static_cast<int>(Text().size()) - 2);
    // After output, the caret stands at the very end of the text.
    EXPECT_EQ(reader->cursorPosition(), reader->characterCount());
}

TEST_F(TerminalAccessibleTest, SelectionAndCaretAreReadAndSetInCharacters) {
    view.AppendOutput("\xC3\xA9t\xC3\xA9 done");
    Drawn();
    // The target is three characters, but the first and last are two bytes each, so the same span
    // is 5 bytes: a character selection of summer..summer+3 must become the byte selection
    // bytes..bytes+5.
    const int summer = OffsetOf(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    reader->setSelection(0, summer, summer + 3);
    Drawn();
    const int bytes = static_cast<int>(Text().find("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(Sel(), (Selection{bytes, bytes + 5}));
    int start = -1;
    int end = -1;
    reader->selection(0, &start, &end);
    EXPECT_EQ(reader->selectionCount(), 1);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(summer, summer + 3));

    // Offset summer+1 lies after the first two-byte character, so the caret's byte position is
    // bytes+2. An empty selection then counts as no selection at all.
    reader->setCursorPosition(summer + 1);
    Drawn();
    EXPECT_EQ(Sel(), (Selection{bytes + 2, bytes + 2}));
    EXPECT_EQ(reader->selectionCount(), 0);
    EXPECT_EQ(reader->cursorPosition(), summer + 1);
}

TEST_F(TerminalAccessibleTest, CharacterBoxesLinesAndWordsAreThoseDrawn) {
    view.AppendOutput("one\r\ntwo words\r\n");
    Drawn();
    const int two = OffsetOf("two");
    // The box of the second character of "two".
    const QRect box = reader->characterRect(two + 1);
    const QRect shown(window->viewport()->mapToGlobal(QPoint(0, 0)), window->viewport()->size());
    EXPECT_TRUE(shown.contains(box)) << box.x() << "," << box.y();
    EXPECT_GT(box.width(), 0);
    // A point a quarter of the box width left of its centre still lies inside the box, so it must
    // map back to the same character.
    EXPECT_EQ(reader->offsetAtPoint(box.center() - QPoint(box.width() / 4, 0)), two + 1);
    // A point outside the viewport maps to no character, which reads as -1.
    EXPECT_EQ(reader->offsetAtPoint(shown.bottomRight() + QPoint(5, 5)), -1);

    int start = -1;
    int end = -1;
    EXPECT_EQ(reader->textAtOffset(two + 1, QAccessible::LineBoundary, &start, &end),
              "two words\r\n");
    // A line read at LineBoundary includes its CR LF, so "two words\r\n" spans 11 offsets.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(two, two + 11));
    EXPECT_EQ(reader->textBeforeOffset(two + 1, QAccessible::LineBoundary, &start, &end),
              "one\r\n");
    // two-2 is the CR ending "one", so that offset is still on the first line, and the line after
    // it is "two words".
    EXPECT_EQ(reader->textAfterOffset(two - 2, QAccessible::LineBoundary, &start, &end),
              "two words\r\n");
    // "two " takes offsets two..two+3, so two+5 is the "o" inside "words".
    EXPECT_EQ(reader->textAtOffset(two + 5, QAccessible::WordBoundary, &start, &end), "words");
    EXPECT_EQ(reader->textAtOffset(two + 5, QAccessible::CharBoundary, &start, &end), "o");
}

TEST_F(TerminalAccessibleTest, EditsFollowTheKeyboardsRules) {
    QAccessibleEditableTextInterface* editor = accessible->editableTextInterface();
    view.AppendOutput("ok>");
    Drawn();
    // Text inserted anywhere is typed at the end of the text. The LF becomes CR LF in the text,
    // and the completed line "ver" is sent, while "ab" stays as unsent input.
    editor->insertText(0, "ver\nab");  // at the start: typed at the end all the same
    EXPECT_TRUE(Text().ends_with("ok>ver\r\nab"));
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ver"}));
    Drawn();

    // A deletion away from the end of the text changes nothing.
    editor->deleteText(0, 2);  // not at the end: nothing goes
    EXPECT_TRUE(Text().ends_with("ok>ver\r\nab"));
    // Deleting the last character acts like Backspace on the typed input.
    editor->deleteText(reader->characterCount() - 1, reader->characterCount());
    EXPECT_TRUE(Text().ends_with("ok>ver\r\na"));
    Drawn();
    // Replacing the final "a" with text that ends in a line break completes a new line, which is
    // sent without its break.
    editor->replaceText(reader->characterCount() - 1, reader->characterCount(),
                        QString::fromUtf8("\xC3\xA9\r\n"));
    EXPECT_TRUE(Text().ends_with("ok>ver\r\n\xC3\xA9\r\n"));
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"ver", "\xC3\xA9"}));
}

// ---- Events ----

struct Announcement {
    // The type of the event heard; for text events, the offset of the change and the text removed
    // and inserted there.
    QAccessible::Event type;
    int position = 0;
    QString removed;
    QString inserted;
};

// Qt's update handler is a plain function with no context, so Record reaches the running test's
// list through these globals.
std::vector<Announcement>* announcements = nullptr;  // the running test's, while it runs
// Only events whose object is the terminal window are recorded; events from other objects are
// ignored.
const QObject* announcer = nullptr;

// Copies what a reader needs from each text event. A caret event keeps its new position; a
// selection change is recorded with position 0 and no text. Events of any other type are dropped.
void Record(QAccessibleEvent* event) {
    if (announcements == nullptr || event->object() != announcer) {
        return;
    }
    Announcement announced{event->type(), 0, {}, {}};
    if (event->type() == QAccessible::TextInserted) {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        announced.position = inserted->changePosition();
        announced.inserted = inserted->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        announced.position = removed->changePosition();
        announced.removed = removed->textRemoved();
    } else if (event->type() == QAccessible::TextUpdated) {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        announced.position = updated->changePosition();
        announced.removed = updated->textRemoved();
        announced.inserted = updated->textInserted();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        announced.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    } else if (event->type() != QAccessible::TextSelectionChanged) {
        return;
    }
    announcements->push_back(announced);
}

// Records, from SetUp on, the window's text, caret and selection events. `model` is the reader's
// copy of the text, which Follow keeps up to date from those events.
class TerminalEventsTest : public TerminalAccessibleTest {
  protected:
    void SetUp() override {
        TerminalAccessibleTest::SetUp();
        announcements = &heard;
        announcer = window;
        // installUpdateHandler returns the handler it replaces, which TearDown puts back.
        previousHandler = QAccessible::installUpdateHandler(&Record);
        // With accessibility inactive, Qt delivers no events to the handler.
        QAccessible::setActive(true);
        // The reader's copy starts as the text already there, so each case has to announce only
        // what it changes.
        model = ReadAll();
    }

    // Undoes SetUp in reverse order. Nulling `announcements` makes Record ignore any event that
    // arrives after `heard` is gone.
    void TearDown() override {
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previousHandler);
        announcements = nullptr;
        TerminalAccessibleTest::TearDown();
    }

    // Applies what was heard to the reader's copy of the text; a removal must name the text
    // that the copy holds there.
    void Follow() {
        // Events are applied in the order heard. Caret and selection events carry no text, so they
        // leave the copy as it is. For example, a removal of "ab" at 5 first checks that
        // model.mid(5, 2) is "ab".
        for (const Announcement& announced : heard) {
            if (!announced.removed.isEmpty()) {
                ASSERT_EQ(model.mid(announced.position, announced.removed.size()),
                          announced.removed);
                model.remove(announced.position, announced.removed.size());
            }
            model.insert(announced.position, announced.inserted);
        }
    }

    int Count(QAccessible::Event type) const {
        return static_cast<int>(std::count_if(
            heard.begin(), heard.end(), [&](const Announcement& a) { return a.type == type; }));
    }

    std::vector<Announcement> heard;
    QAccessible::UpdateHandler previousHandler = nullptr;
    QString model;
};

struct ChangeCase {
    const char* what;
    std::function<void()> change;
};

// Each case starts with an empty `heard`, makes its change and waits for the drawing. A reader who
// replays only this case's events on the previous text must end with exactly the text drawn, and
// the last caret event must give the caret's current offset.
TEST_F(TerminalEventsTest, AReaderFollowingTheEventsHasTheTextAsDrawn) {
    const std::vector<ChangeCase> cases = {
        {"output", [this] { view.AppendOutput("plain\r\n"); }},
        {"typing, then Backspace",
         [this] {
             QTest::keyClicks(window, "abc");
             QTest::keyClick(window, Qt::Key_Backspace);
         }},
        {"a sequence cut short, completed by the next output",
         [this] {
             view.AppendOutput("\xE3\x81");
             Drawn();
             view.AppendOutput("\x82 kana");
         }},
        {"output that trims the front",
         [this] {
             // With a 2048-byte limit, adding 1002 bytes after the 1502 already written exceeds
             // it, so the front of the text has to go and its removal has to be announced.
             view.GetEditCtrl().LimitText(2048);
             view.AppendOutput(std::string(1500, 'x') + "\r\n");
             Drawn();
             view.AppendOutput(std::string(1000, 'y') + "\r\n");
         }},
        {"output longer than the limit", [this] { view.AppendOutput(std::string(5000, 'z')); }},
        {"a cut in the middle",
         [this] {
             view.AppendOutput("keep cut keep");
             Drawn();
             const int cut = static_cast<int>(Text().rfind("cut"));
             view.GetEditCtrl().SetSel(cut, cut + 4);
             view.OnEditCut();
         }},
        {"a new document", [this] { view.SetWindowText("fresh"); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        c.change();
        Drawn();
        Follow();
        EXPECT_EQ(model, ReadAll());
        // Searched from the back, so the last caret event heard is the one compared.
        const auto caret = std::find_if(heard.rbegin(), heard.rend(), [](const Announcement& a) {
            return a.type == QAccessible::TextCaretMoved;
        });
        ASSERT_NE(caret, heard.rend());
        EXPECT_EQ(caret->position, reader->cursorPosition());
    }
}

// Fifty outputs before the window draws again are announced together: one insertion that holds
// every line in order.
TEST_F(TerminalEventsTest, OutputWithinOneDisplayFrameIsAnnouncedOnce) {
    for (int i = 0; i < 50; ++i) {
        view.AppendOutput("line " + std::to_string(i) + "\r\n");
    }
    Drawn();
    EXPECT_EQ(Count(QAccessible::TextInserted), 1);
    EXPECT_TRUE(heard.front().inserted.startsWith("line 0\r\nline 1\r\n"));
    EXPECT_TRUE(heard.front().inserted.endsWith("line 49\r\n"));
}

// A double-click changes only the selection; a reader must hear exactly one selection change and
// no text change.
TEST_F(TerminalEventsTest, ASelectionMadeWithTheMouseIsAnnounced) {
    view.AppendOutput("select me");
    Drawn();
    heard.clear();
    QTest::mouseDClick(window->viewport(), Qt::LeftButton, {}, RowPoint(2, 2));
    Drawn();
    EXPECT_EQ(Count(QAccessible::TextSelectionChanged), 1);
    EXPECT_EQ(Count(QAccessible::TextInserted) + Count(QAccessible::TextRemoved), 0);
}

}  // namespace
