// Every menu item, toolbar button and accelerator of the tables reaches its handler, and the
// enabling rules decide which of them can. Each case starts a fresh application, prepares what
// the command needs, fires it as the user would, and compares what the user can observe before
// and after: only the command's own effect may change.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

#include "resources/accelerators.h"
#include "resources/menu.h"
#include "resources/resource_ids.h"
#include "resources/toolbar.h"
#include "shell/app_fixture.h"
#include "shell/resource_text.h"
#include "terminal/qt/terminal_window.h"

namespace {

// A menu or toolbar action carries its command id in data(). An action without a numeric id reads
// as 0 here.
unsigned CommandOf(const QAction* action) {
    return action->data().toUInt();
}

// Answers the terminal's file and font dialogs by cancelling them, counting each.
class CountingTerminalDialogs : public TerminalDialogs {
  public:
    // counts_ refers to the test's own map, which must outlive this object; Fresh installs it on
    // the view window.
    explicit CountingTerminalDialogs(std::map<std::string, int>& counts) : counts_(counts) {}
    std::optional<std::string> ChooseFileToSend() override { return Count("send dialog"); }
    std::optional<std::string> ChooseReceiveFile() override { return Count("receive dialog"); }
    // Every dialog is cancelled, so the only effect a command leaves is the count under the
    // dialog's name.
    std::optional<FontChoice> ChooseFont(const LogFont*) override {
        ++counts_["font dialog"];
        return std::nullopt;
    }

  private:
    std::optional<std::string> Count(const std::string& name) {
        ++counts_[name];
        return std::nullopt;
    }
    std::map<std::string, int>& counts_;
};

// Closes every modal dialog as soon as it shows (the print dialogs), noting its class.
class ModalDialogCloser : public QObject {
  public:
    // Installed on the application, this filter sees events for every object, but it acts only on
    // a Show of a modal QDialog. It returns false, so the Show still reaches the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal()) {
            // Each class name is followed by a space, which is why the expected values read
            // "QPrintDialog " and "QPrintPreviewDialog ".
            shown += QString(dialog->metaObject()->className()) + " ";
            // The reject is queued with a zero timer, so it runs from the event loop after the
            // Show has been handled, which lets the dialog's own modal loop end.
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }
    QString shown;
};

using Observations = std::map<std::string, std::string>;

enum class Source { Menu, Toolbar, Accelerator };

const char* SourceName(Source source) {
    switch (source) {
        case Source::Menu:
            return "menu";
        case Source::Toolbar:
            return "toolbar";
        case Source::Accelerator:
            return "accelerator";
    }
    return "";
}

// A fresh application's terminal holds this text, so expected text after an edit starts with it.
const std::string kOpened = "\r\nUSB Opened\r\n";
// This is the same caption ending as kCaptionEnd, but as a std::string so it can be joined to a
// std::string caption in Observations.
const std::string kCaptionTail = " - KrdtlUsb : Quenor KRD-TL Series USB Terminal.";

// What a command needs before it is fired, and what it changes. Observations not listed must
// stay as they were.
class CommandTest;

// prepare runs on the fresh application before the first snapshot. changes runs after the command
// and returns only the observations it alters, with their new values.
struct Expectation {
    std::function<void(CommandTest&)> prepare;
    std::function<Observations(CommandTest&)> changes;
};

class CommandTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The closer is installed before any command can open a print dialog, and it is removed
        // again before the application is torn down.
        qApp->installEventFilter(&closer);
    }
    void TearDown() override {
        qApp->removeEventFilter(&closer);
        AppFixture::TearDown();
    }

    // A fresh application, started and active, its terminal dialogs counted.
    void Fresh() {
        // Clearing the fake's answers and counters, the terminal dialog counts, the closed dialog
        // names and the clipboard makes every observation start from zero for each case.
        dialogs = FakeShellDialogs();
        counts.clear();
        closer.shown.clear();
        QApplication::clipboard()->clear();
        // Restart gives a new application on the same settings. The counting terminal dialogs are
        // set only after Start, on the view window that Start produced.
        Restart();
        ASSERT_TRUE(Start());
        app->GetViewWindow()->SetDialogs(std::make_unique<CountingTerminalDialogs>(counts));
        // Keys reach shortcuts only in the active window, and Idle lets the start-up events run
        // before prepare.
        Activate();
        Idle();
    }

    // Lets the event loop run and wait once, as it does whenever the program is idle.
    static void Idle() {
        // The zero timer quits the loop on its first pass, so pending events are handled once and
        // control returns.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // A line whose send is held, and a file queued behind it: Cancel Transfer is enabled.
    void HoldAFileInTheQueue() {
        // The hook spins until sendsHeld is cleared, holding the send of "held". sendsHeld is
        // atomic because the hook reads it while the test thread writes it.
        sendsHeld = true;
        link_double::SetSendHook([this] {
            while (sendsHeld.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        Document().QueueLine("held");
        // The transfer is queued only once the sender is busy, so it waits behind the held line
        // and Cancel Transfer has something to cancel.
        ASSERT_TRUE(WaitFor([this] { return !Document().IsSenderIdle(); }));
        Document().QueueTransfer("/dev/null", {});
        ASSERT_TRUE(Document().IsTransferring());
    }
    // This waits until the sender is idle again, so no held send carries over into the next case.
    void ReleaseSends() {
        sendsHeld = false;
        ASSERT_TRUE(WaitFor([this] { return Document().IsSenderIdle(); }));
    }

    // What the user can observe.
    Observations Observe() {
        Observations seen;
        for (const char* counted : {"send dialog", "receive dialog", "font dialog"}) {
            // counts[counted] inserts 0 for a dialog never shown, so every observation key is
            // always present and before and after compare key for key.
            seen[counted] = std::to_string(counts[counted]);
        }
        seen["open dialog"] = std::to_string(dialogs.openAsked);
        // Each save dialog adds its proposed name to proposals, so the list's size counts the
        // dialogs shown.
        seen["save dialog"] = std::to_string(dialogs.proposals.size());
        seen["about box"] = std::to_string(dialogs.aboutShown);
        seen["print setup"] = std::to_string(dialogs.printSetupShown);
        seen["log dialog"] = std::to_string(dialogs.logAsked);
        seen["modal dialogs"] = closer.shown.toStdString();
        seen["text"] = Text();
        seen["caption"] = Caption().toStdString();
        seen["toolbar"] = Frame().ToolBar()->isHidden() ? "hidden" : "shown";
        seen["status bar"] = Frame().statusBar()->isHidden() ? "hidden" : "shown";
        seen["window"] = Frame().isVisible() ? "shown" : "hidden";
        seen["link"] = Document().IsLinkOpen() ? "open" : "closed";
        seen["clipboard"] = QApplication::clipboard()->text().toStdString();
        return seen;
    }

    // Each source follows the user's path: a click on the menu item, a click on the toolbar's
    // button, or a key pressed in the focused widget. Idle then lets the command's queued work
    // finish before the second snapshot.
    void Fire(Source source, unsigned id, const Accelerator* accelerator) {
        switch (source) {
            case Source::Menu:
                ClickMenuItem(id);
                break;
            case Source::Toolbar:
                QTest::mouseClick(Frame().ToolBar()->widgetForAction(Frame().CommandAction(id)),
                                  Qt::LeftButton);
                break;
            case Source::Accelerator:
                QTest::keyClick(QApplication::focusWidget(), QtKey(accelerator->key),
                                QtModifiers(accelerator->modifiers));
                break;
        }
        Idle();
    }

    // Opens the menu that holds `id` and clicks the item, as a user does with the mouse.
    void ClickMenuItem(unsigned id) {
        // The menus are tried in order. Each is shown and exposed so that actionGeometry is valid,
        // and closed again if it does not hold the id. FAIL ends the method when no menu holds the
        // id.
        for (QMenu* menu : Frame().Popups()) {
            menu->popup(QPoint(10, 10));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator() && CommandOf(action) == id) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    return;
                }
            }
            menu->hide();
        }
        FAIL() << "no menu item for " << id;
    }

    // Keys not listed are cast straight across, so their AccelKey values must equal Qt's key
    // codes, as Qt's letter keys equal their upper-case character codes.
    static Qt::Key QtKey(AccelKey key) {
        switch (key) {
            case AccelKey::Backspace:
                return Qt::Key_Backspace;
            case AccelKey::Delete:
                return Qt::Key_Delete;
            case AccelKey::Insert:
                return Qt::Key_Insert;
            case AccelKey::F6:
                return Qt::Key_F6;
            default:
                return static_cast<Qt::Key>(key);
        }
    }
    // Only the three bits are read; any other bit in `modifiers` is ignored.
    static Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
        Qt::KeyboardModifiers qt;
        qt.setFlag(Qt::ShiftModifier, (modifiers & kShift) != 0);
        qt.setFlag(Qt::ControlModifier, (modifiers & kControl) != 0);
        qt.setFlag(Qt::AltModifier, (modifiers & kAlt) != 0);
        return qt;
    }

    // Output with part of it selected, as the mouse would leave it.
    void SelectOutput() {
        View().AppendOutput("0123456789");
        const int end = View().GetEditCtrl().GetWindowTextLength();
        // The last ten characters are the digits, so end - 10 holds '0'. The range end - 8 to end
        // - 4 therefore covers '2' to '5', and a Cut of it leaves "016789".
        View().GetEditCtrl().SetSel(end - 8, end - 4);  // "2345"
    }

    // counts is shared by reference with CountingTerminalDialogs, so it must stay alive as long as
    // that object.
    std::map<std::string, int> counts;
    std::atomic<bool> sendsHeld{false};
    ModalDialogCloser closer;

    // The expectations of every command the tables issue.
    static std::map<unsigned, Expectation> Expectations() {
        // These two prepare steps are shared by several commands.
        auto nothing = [](CommandTest&) {};
        auto select = [](CommandTest& t) { t.SelectOutput(); };
        return {
            {ID_FILE_NEW,
             {[](CommandTest& t) { t.View().AppendOutput("old text"); },
              [](CommandTest&) {
                  return Observations{{"text", ""}};
              }}},
            {ID_FILE_OPEN,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"open dialog", "1"}};
              }}},
            {ID_FILE_SAVE,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"save dialog", "1"}};
              }}},
            {ID_FILE_SAVE_AS,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"save dialog", "1"}};
              }}},
            {ID_FILE_PRINT,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"modal dialogs", "QPrintDialog "}};
              }}},
            {ID_FILE_PRINT_PREVIEW,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"modal dialogs", "QPrintPreviewDialog "}};
              }}},
            {ID_FILE_PRINT_SETUP,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"print setup", "1"}};
              }}},
            {ID_FILE_MRU_FILE1,
             {[](CommandTest& t) {
                  // Opening recent.txt puts it first in the recent list, and the New that follows
                  // clears it. Only the MRU item can bring back its text and caption.
                  ASSERT_TRUE(t.app->OpenDocumentFile(t.WriteFile("recent.txt", "recent")));
                  t.app->OnFileNew();
              },
              [](CommandTest&) {
                  return Observations{{"text", "recent"}, {"caption", "recent.txt" + kCaptionTail}};
              }}},
            {ID_APP_EXIT,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"window", "hidden"}};
              }}},
            {ID_EDIT_UNDO,
             {[](CommandTest& t) {
                  // Two typed keys give input that can be undone; Undo is expected to remove both
                  // and leave the opening text.
                  t.View().HandleKeyDown({'A', "a"});
                  t.View().HandleKeyDown({'B', "b"});
              },
              [](CommandTest&) {
                  return Observations{{"text", kOpened}};
              }}},
            {ID_EDIT_CUT,
             {select,
              [](CommandTest&) {
                  return Observations{{"text", kOpened + "016789"}, {"clipboard", "2345"}};
              }}},
            {ID_EDIT_COPY,
             {select,
              [](CommandTest&) {
                  return Observations{{"clipboard", "2345"}};
              }}},
            {ID_EDIT_PASTE,
             {[](CommandTest&) { QApplication::clipboard()->setText("clip"); },
              [](CommandTest&) {
                  return Observations{{"text", kOpened + "clip"}};
              }}},
            {ID_VIEW_TOOLBAR,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"toolbar", "hidden"}};
              }}},
            {ID_VIEW_STATUS_BAR,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"status bar", "hidden"}};
              }}},
            {ID_USB_OPEN,
             {[](CommandTest& t) {
                  // The link is closed, and the test waits for the receiver to stop, so that Open
                  // has something to do.
                  t.Document().OnUsbClose();
                  ASSERT_TRUE(t.WaitFor([&t] { return !t.Document().IsReceiverRunning(); }));
              },
              [](CommandTest& t) {
                  // The text is read when changes runs, after the command, so whatever text
                  // opening the link prints is accepted.
                  return Observations{{"link", "open"}, {"text", t.Text()}};  // any text
              }}},
            {ID_FILE_TRANSFER,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"send dialog", "1"}};
              }}},
            {ID_CANCEL_TRANSFER,
             {[](CommandTest& t) { t.HoldAFileInTheQueue(); },
              [](CommandTest& t) {
                  // changes runs only after the second snapshot, so the cancel message must
                  // already be in the observed text. Releasing the sends here only lets the held
                  // line finish before the next case.
                  t.ReleaseSends();
                  return Observations{{"text", kOpened + "\r\nUSB File Transfer Cancelled\r\n"}};
              }}},
            {ID_LOG_TO_FILE,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"log dialog", "1"}};
              }}},
            {ID_RECEIVE_FILE,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"receive dialog", "1"}};
              }}},
            {ID_TOOL_FONT,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"font dialog", "1"}};
              }}},
            {ID_APP_ABOUT,
             {nothing,
              [](CommandTest&) {
                  return Observations{{"about box", "1"}};
              }}},
            // No split panes ever exist: the pane keys do nothing.
            {ID_NEXT_PANE, {nothing, [](CommandTest&) { return Observations{}; }}},
            {ID_PREV_PANE, {nothing, [](CommandTest&) { return Observations{}; }}},
        };
    }
};

// Every menu item, toolbar button and accelerator becomes its own case, so a command reachable
// three ways is fired three times, each time on a fresh application.
TEST_F(CommandTest, EveryItemButtonAndKeyOfTheTablesReachesItsHandler) {
    struct Case {
        Source source;
        unsigned id;
        const Accelerator* accelerator;
    };
    std::vector<Case> cases;
    for (const PopupMenu& popup : kMainMenu) {
        for (const MenuItem& item : popup.items) {
            if (item.kind == MenuItemKind::Command) {
                cases.push_back({Source::Menu, item.command, nullptr});
            }
        }
    }
    for (const unsigned id : ToolbarButtons()) {
        cases.push_back({Source::Toolbar, id, nullptr});
    }
    for (const Accelerator& accelerator : kAcceleratorTable) {
        cases.push_back({Source::Accelerator, accelerator.command, &accelerator});
    }

    const auto expectations = Expectations();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SourceName(c.source)) + " " + std::to_string(c.id) +
                     (c.accelerator ? " " + AcceleratorText(*c.accelerator) : ""));
        const auto expectation = expectations.find(c.id);
        // Every command in the tables needs an expectation; one without fails here.
        ASSERT_NE(expectation, expectations.end());
        Fresh();
        expectation->second.prepare(*this);
        // Idle lets the effects that prepare queued land before the first snapshot.
        Idle();
        const Observations before = Observe();

        Fire(c.source, c.id, c.accelerator);

        const Observations after = Observe();
        // Expected starts as the first snapshot and takes the command's changes, so any
        // observation the command does not name must be unchanged.
        Observations expected = before;
        // Shift, pressed before Delete, reaches the terminal first and puts the caret at the
        // end: the selection is gone, Cut is disabled, and Shift+Delete does nothing.
        const bool shiftDelete = c.accelerator != nullptr && c.accelerator->key == AccelKey::Delete;
        const Observations changes =
            shiftDelete ? Observations{} : expectation->second.changes(*this);
        for (const auto& [what, value] : changes) {
            expected[what] = value;
        }
        EXPECT_EQ(after, expected);
    }
}

}  // namespace

namespace {

class EditKeysTest : public CommandTest {
  protected:
    // Output in an otherwise empty terminal, its first word then selected with the mouse.
    void SelectFirstWordWithTheMouse() {
        // The new document clears the terminal, so the first word sits at positions 0 to 5.
        app->OnFileNew();
        View().AppendOutput("alpha beta gamma");
        Idle();
        // (6, 4) lies on the first word at the top left, and a double-click selects that word.
        QTest::mouseDClick(app->GetViewWindow()->viewport(), Qt::LeftButton, {}, QPoint(6, 4));
        ASSERT_EQ(View().GetEditCtrl().GetSel(), (Selection{0, 5}));
    }
    QWidget* Terminal() const { return app->GetViewWindow(); }
    bool ItemEnabled(unsigned id) {
        // The Edit menu is the second popup. Its aboutToShow is emitted as if it opened, and the
        // enabled state is read after it.
        emit Frame().Popups()[1]->aboutToShow();  // the Edit menu opens
        return Frame().CommandAction(id)->isEnabled();
    }
};

TEST_F(EditKeysTest, ShiftDeleteAfterAMouseSelectionDoesNothingAndAltXCutsIt) {
    Fresh();
    SelectFirstWordWithTheMouse();
    QTest::keyClick(Terminal(), Qt::Key_Delete, Qt::ShiftModifier);
    // Text and clipboard are unchanged: Shift+Delete neither cut nor copied.
    EXPECT_EQ(Text(), "alpha beta gamma");
    EXPECT_EQ(QApplication::clipboard()->text(), "");

    SelectFirstWordWithTheMouse();
    QTest::keyClick(Terminal(), Qt::Key_X, Qt::AltModifier);
    // Alt+X cut the selection: "alpha" went to the clipboard and the rest of the line stayed.
    EXPECT_EQ(Text(), " beta gamma");
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
}

TEST_F(EditKeysTest, CtrlCombinationsReachTheTerminal) {
    Fresh();
    SelectFirstWordWithTheMouse();
    // As a keyboard gives it: Ctrl+C brings the control character ETX, which the terminal
    // does not insert.
    QTest::sendKeyEvent(QTest::Click, Terminal(), Qt::Key_C, QString("\x03"), Qt::ControlModifier);
    // Not Copy: the terminal's key-down has put the caret at the end.
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    EXPECT_EQ(Text(), "alpha beta gamma");
    // "alpha beta gamma" has 16 characters, so {16, 16} is an empty selection at the end: the
    // selection is gone.
    EXPECT_EQ(View().GetEditCtrl().GetSel(), (Selection{16, 16}));
}

TEST_F(EditKeysTest, EditItemsAreEnabledByTheTerminalsState) {
    Fresh();
    app->OnFileNew();
    EXPECT_FALSE(ItemEnabled(ID_EDIT_UNDO));
    QTest::keyClicks(Terminal(), "ab");
    EXPECT_TRUE(ItemEnabled(ID_EDIT_UNDO));
    View().AppendOutput("output\r\n");  // output cannot be undone, nor what came before it
    EXPECT_FALSE(ItemEnabled(ID_EDIT_UNDO));

    for (const unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY}) {
        EXPECT_FALSE(ItemEnabled(id));
    }
    SelectFirstWordWithTheMouse();
    for (const unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY}) {
        EXPECT_TRUE(ItemEnabled(id));
        Idle();  // the toolbar's buttons follow while the program is idle
        EXPECT_TRUE(Frame().ToolBar()->widgetForAction(Frame().CommandAction(id))->isEnabled());
    }

    EXPECT_FALSE(ItemEnabled(ID_EDIT_PASTE));
    // A clipboard holding only an image leaves Paste disabled; only the text set afterwards
    // enables it.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(ItemEnabled(ID_EDIT_PASTE));
    QApplication::clipboard()->setText("text");
    EXPECT_TRUE(ItemEnabled(ID_EDIT_PASTE));
    Idle();
    EXPECT_TRUE(
        Frame().ToolBar()->widgetForAction(Frame().CommandAction(ID_EDIT_PASTE))->isEnabled());
}

}  // namespace
