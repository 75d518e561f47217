// The main frame as the user sees it: menus, toolbar and status bar built from the tables, the
// prompts in the message pane, the View menu's check marks, the accelerator keys, and the
// About box.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <set>

#include "resources/accelerators.h"
#include "resources/menu.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "resources/toolbar.h"
#include "shell/about_dialog.h"
#include "shell/app_fixture.h"
#include "shell/frame_key_filter.h"
#include "shell/resource_text.h"

namespace {

// Menu and toolbar actions carry their command id in data(). This reads it back and gives 0 where
// data() holds no number.
unsigned CommandOf(const QAction* action) {
    return action->data().toUInt();
}

// Its helpers drive the frame's update hooks directly, because waiting in a test does not run the
// frame's idle or menu-show updates.
class MainFrameTest : public AppFixture {
  protected:
    // Opens popup `index` as the menu bar would, so that its items are brought up to date.
    QMenu* OpenMenu(std::size_t index) {
        QMenu* menu = Frame().Popups().at(index);
        // Emitting aboutToShow by hand runs the frame's update handlers without a real popup, so
        // item state can be checked at once.
        emit menu->aboutToShow();
        return menu;
    }
    // Emitting aboutToHide lets the frame put back the idle prompt, which the message-pane test
    // checks.
    void CloseMenu(QMenu* menu) { emit menu->aboutToHide(); }
    // The link pane's text once the frame has updated its items, as it does whenever the event
    // loop is about to wait (waiting in a test processes events without that).
    QString LinkPaneAfterIdle() {
        Frame().OnIdleUpdate();
        // The link pane is the last indicator. The status-bar test shows five indicators, with the
        // link last.
        return Frame().IndicatorTexts().back();
    }
    QToolButton* Button(unsigned id) {
        // Finds the button the toolbar made for the command's action, or null if the command has
        // no button.
        return qobject_cast<QToolButton*>(
            Frame().ToolBar()->widgetForAction(Frame().CommandAction(id)));
    }
    QString Ready() const { return StringResource(AFX_IDS_IDLEMESSAGE); }
};

TEST_F(MainFrameTest, MenusAreTheMenuTable) {
    ASSERT_TRUE(Start());
    const auto& popups = Frame().Popups();
    // The frame must build one popup per table entry and one action per item, separators included,
    // in table order.
    ASSERT_EQ(popups.size(), std::size(kMainMenu));
    for (std::size_t i = 0; i < popups.size(); ++i) {
        SCOPED_TRACE(ToQString(kMainMenu[i].title).toStdString());
        QMenu* menu = OpenMenu(i);
        EXPECT_EQ(menu->title(), ToQString(kMainMenu[i].title));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), qsizetype(kMainMenu[i].items.size()));
        for (std::size_t j = 0; j < kMainMenu[i].items.size(); ++j) {
            const MenuItem& item = kMainMenu[i].items[j];
            const QAction* action = actions[qsizetype(j)];
            SCOPED_TRACE(ToQString(item.text).toStdString());
            // Separator rows carry no text or command, so only their kind is compared.
            EXPECT_EQ(action->isSeparator(), item.kind == MenuItemKind::Separator);
            if (item.kind == MenuItemKind::Command) {
                EXPECT_EQ(action->text(), ToQString(item.text));
                EXPECT_EQ(CommandOf(action), item.command);
                EXPECT_TRUE(action->shortcut().isEmpty());  // keys go through the table
            }
        }
        CloseMenu(menu);
    }
}

TEST_F(MainFrameTest, RecentFileItemIsOneGrayedItemUntilFilesAreOpened) {
    ASSERT_TRUE(Start());
    // Recent-file items are picked by their command id range, because the File menu makes them
    // anew each time it opens.
    auto recentItems = [this] {
        QList<QAction*> items;
        for (QAction* action : OpenMenu(0)->actions()) {
            if (CommandOf(action) >= ID_FILE_MRU_FILE1 && CommandOf(action) <= ID_FILE_MRU_LAST) {
                items.push_back(action);
            }
        }
        return items;
    };
    QList<QAction*> items = recentItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "Recent File");
    EXPECT_FALSE(items[0]->isEnabled());
    // While only the placeholder exists, the router returns null for the first recent-file
    // command.
    EXPECT_EQ(app->GetRouter().OnCommand(ID_FILE_MRU_FILE1), nullptr);

    // Five files are opened but only four items appear, newest first: f, e, d, b&c. Three later
    // opens push b&c.txt to fourth, and a.txt drops off the list.
    for (const char* name : {"a.txt", "b&c.txt", "d.txt", "e.txt", "f.txt"}) {
        ASSERT_TRUE(app->OpenDocumentFile(WriteFile(name, "x")));
    }
    items = recentItems();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CommandOf(items[i]), ID_FILE_MRU_FILE1 + unsigned(i));
        EXPECT_TRUE(items[i]->isEnabled());
        // Each label starts with a mnemonic digit from 1 to 4 for its position.
        EXPECT_TRUE(items[i]->text().startsWith(QString("&%1 ").arg(i + 1)));
    }
    EXPECT_TRUE(items[0]->text().endsWith("f.txt"));
    // The ampersand in the name is doubled so Qt shows it literally instead of making the next
    // letter a mnemonic.
    EXPECT_TRUE(items[3]->text().endsWith("b&&c.txt"));

    items[3]->trigger();
    // Triggering the escaped item opens the file by its real name, with a single ampersand.
    EXPECT_EQ(Caption(), "b&c.txt" + kCaptionEnd);
}

TEST_F(MainFrameTest, ToolbarIsTheToolbarTableAndMayDockAnywhereOrFloat) {
    ASSERT_TRUE(Start());
    QToolBar* bar = Frame().ToolBar();
    const QList<QAction*> actions = bar->actions();
    // Slots equal to ID_SEPARATOR become separators. Every other slot needs an icon and the tool
    // tip that ToolTipFor gives for it.
    ASSERT_EQ(actions.size(), qsizetype(std::size(kToolbarSlots)));
    for (std::size_t i = 0; i < std::size(kToolbarSlots); ++i) {
        const unsigned slot = kToolbarSlots[i];
        SCOPED_TRACE(slot);
        EXPECT_EQ(actions[qsizetype(i)]->isSeparator(), slot == ID_SEPARATOR);
        if (slot != ID_SEPARATOR) {
            EXPECT_EQ(CommandOf(actions[qsizetype(i)]), slot);
            EXPECT_FALSE(actions[qsizetype(i)]->icon().isNull());
            EXPECT_EQ(actions[qsizetype(i)]->toolTip(), ToQString(ToolTipFor(slot)));
        }
    }
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));
    // The bar may dock on any side, float or be moved, and it starts at the top.
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_TRUE(bar->isMovable());
    EXPECT_EQ(Frame().toolBarArea(bar), Qt::TopToolBarArea);
}

TEST_F(MainFrameTest, MessagePaneShowsThePromptOfTheHighlightedItemOrButton) {
    ASSERT_TRUE(Start());
    Activate();
    // Once the window is active, the pane starts with the idle prompt.
    EXPECT_EQ(Frame().MessageText(), Ready());

    QMenu* file = OpenMenu(0);
    // hover() fires the action's hovered signal, and the frame turns that into the item's prompt.
    Frame().CommandAction(ID_FILE_SAVE_AS)->hover();
    EXPECT_EQ(Frame().MessageText(), "Save the active document with a new name");
    CloseMenu(file);
    EXPECT_EQ(Frame().MessageText(), Ready());

    QMenu* transfer = OpenMenu(3);
    Frame().CommandAction(ID_USB_OPEN)->hover();  // no prompt: the pane is empty
    EXPECT_EQ(Frame().MessageText(), "");
    Frame().CommandAction(ID_RECEIVE_FILE)->hover();
    // The expected prompt comes from PromptFor, so the check follows the table.
    EXPECT_EQ(Frame().MessageText(), ToQString(PromptFor(ID_RECEIVE_FILE)));
    CloseMenu(transfer);

    // Pointer moves over a toolbar button reach the pane through events, so the test waits for the
    // text. Moving onto the terminal brings the idle prompt back.
    QTest::mouseMove(Button(ID_FILE_TRANSFER));
    ASSERT_TRUE(WaitFor([this] { return Frame().MessageText() == "Transfer file"; }));
    QTest::mouseMove(Frame().centralWidget(), Frame().centralWidget()->rect().center());
    EXPECT_TRUE(WaitFor([this] { return Frame().MessageText() == Ready(); }));
}

TEST_F(MainFrameTest, MessagePaneFollowsThePointerOverOpenMenusWhateverTheItemsState) {
    ASSERT_TRUE(Start());
    Activate();
    QMenuBar* bar = Frame().menuBar();
    // The items are looked up once their menu is open: the File menu makes its recent files
    // anew each time.
    using Item = std::function<QAction*()>;
    auto command = [this](unsigned id) -> Item {
        return [this, id] { return Frame().CommandAction(id); };
    };
    // Gives the first separator after the command's item, or null if none follows it. It is looked
    // up only when the step runs, like the commands.
    auto separatorAfter = [this](QMenu* menu, unsigned id) -> Item {
        return [this, menu, id] {
            const QList<QAction*> actions = menu->actions();
            for (qsizetype i = actions.indexOf(Frame().CommandAction(id)) + 1; i < actions.size();
                 ++i) {
                if (actions[i]->isSeparator()) {
                    return actions[i];
                }
            }
            return static_cast<QAction*>(nullptr);
        };
    };
    QMenu* file = Frame().Popups()[0];
    QMenu* edit = Frame().Popups()[1];
    struct Step {
        QMenu* menu;
        Item item;  // none: off the menu, over the terminal
        const char* shown;
    };
    // Grayed items still show their prompt. Separators and the area beside the menu show Ready.
    // Coming back to an item after a separator shows its prompt again.
    const Step steps[] = {
        {file, command(ID_FILE_SAVE_AS), "Save the active document with a new name"},
        {file, command(ID_FILE_MRU_FILE1), "Open this document"},  // grayed
        {file, separatorAfter(file, ID_FILE_MRU_FILE1), "Ready"},
        {file, command(ID_FILE_SAVE_AS), "Save the active document with a new name"},
        {file, {}, "Ready"},
        {edit, command(ID_EDIT_UNDO), "Undo the last action"},                          // grayed
        {edit, command(ID_EDIT_CUT), "Cut the selection and put it on the Clipboard"},  // grayed
        {edit, command(ID_EDIT_PASTE), "Insert Clipboard contents"},
        {edit, separatorAfter(edit, ID_EDIT_UNDO), "Ready"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        // The menu is opened by clicking its title only when it is not already the active popup,
        // so steps in the same menu keep it open.
        if (QApplication::activePopupWidget() != step.menu) {
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(step.menu->menuAction()).center());
            ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == step.menu; }));
        }
        if (step.item) {
            QAction* item = step.item();
            // Checking that the item is in the open menu guards against hovering an action from a
            // list that has since been rebuilt.
            ASSERT_TRUE(step.menu->actions().contains(item));
            QTest::mouseMove(step.menu, step.menu->actionGeometry(item).center());
        } else {
            // A point 40 pixels past the menu's right edge lies off the menu, so no item is
            // highlighted.
            QTest::mouseMove(step.menu, QPoint(step.menu->width() + 40, step.menu->height() / 2));
        }
        EXPECT_TRUE(WaitFor([&] { return Frame().MessageText() == step.shown; }))
            << Frame().MessageText().toStdString();
    }
    // Undo is still disabled at the end, which confirms that its prompt above came from a grayed
    // item.
    EXPECT_FALSE(Frame().CommandAction(ID_EDIT_UNDO)->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    // Escape closes the popup, and the pane then returns to Ready.
    EXPECT_EQ(Frame().MessageText(), "Ready");
}

TEST_F(MainFrameTest, ViewItemsAreCheckedWhileTheirBarsShow) {
    ASSERT_TRUE(Start());
    struct Case {
        unsigned id;
        QWidget* bar;
    };
    const Case cases[] = {{ID_VIEW_TOOLBAR, Frame().ToolBar()},
                          {ID_VIEW_STATUS_BAR, Frame().statusBar()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAction* item = Frame().CommandAction(c.id);
        // The View menu is opened before each check, because its check marks are brought up to
        // date when it shows.
        OpenMenu(2);
        EXPECT_TRUE(item->isChecked());

        item->trigger();
        EXPECT_TRUE(c.bar->isHidden());
        OpenMenu(2);
        EXPECT_FALSE(item->isChecked());

        item->trigger();
        EXPECT_FALSE(c.bar->isHidden());
        OpenMenu(2);
        EXPECT_TRUE(item->isChecked());
    }
}

// Alt+O is the Open accelerator and also the mnemonic of T&ool. The accelerator must win, and no
// popup may open.
TEST_F(MainFrameTest, AltOOpensTheFileDialogAndNotTheToolMenu) {
    ASSERT_TRUE(Start());
    Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(dialogs.openAsked, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainFrameTest, F10HighlightsTheFirstTitleAndALetterOpensItsMenu) {
    struct Case {
        Qt::Key letter;
        const char* opens;
    };
    const Case cases[] = {{Qt::Key_O, "T&ool"}, {Qt::Key_T, "&Transfer"}, {Qt::Key_E, "&Edit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens);
        // Each case restarts, so the menu bar starts outside keyboard mode.
        Restart();
        ASSERT_TRUE(Start());
        Activate();
        QMenuBar* bar = Frame().menuBar();
        // A grab taken before F10 lets the test see that the highlight is really drawn.
        const QImage plain = bar->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        ASSERT_TRUE(WaitFor([bar] { return bar->activeAction() != nullptr; }));
        EXPECT_EQ(bar->activeAction()->text(), "&File");
        EXPECT_NE(bar->grab().toImage(), plain);  // the title is drawn highlighted
        QCoreApplication::processEvents();        // whatever the key set going has run
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        QTest::keyClick(QApplication::focusWidget(), c.letter);
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        EXPECT_EQ(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(), c.opens);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        // No Open dialog appears: a bare letter in menu mode picks a menu and never reaches the
        // Alt+O accelerator.
        EXPECT_EQ(dialogs.openAsked, 0);
    }
}

TEST_F(MainFrameTest, EscLeavesTheMenuBarsKeyboardModeAndKeysReachTheTerminalAgain) {
    ASSERT_TRUE(Start());
    Activate();
    QMenuBar* bar = Frame().menuBar();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    ASSERT_TRUE(WaitFor([bar] { return bar->activeAction() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // After Escape the bar drops its active title, and a typed q reaches the terminal as text
    // again.
    ASSERT_TRUE(WaitFor([bar] { return bar->activeAction() == nullptr; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const std::string before = Text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    EXPECT_EQ(Text(), before + "q");
}

TEST_F(MainFrameTest, F6AndShiftF6DoNothing) {
    ASSERT_TRUE(Start());
    Activate();
    const std::string before = Text();
    // Neither F6 nor Shift+F6 may change the text, open a popup or show a dialog. Shift+F6 is
    // still listed as ID_PREV_PANE in the next test.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
    }
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(dialogs.openAsked + dialogs.aboutShown + int(dialogs.proposals.size()), 0);
    // ID_NEXT_PANE reports itself disabled, so switching panes does nothing.
    EXPECT_EQ(app->GetRouter().QueryState(ID_NEXT_PANE).enabled, false);
}

TEST_F(MainFrameTest, OnlyTheTablesCombinationsAreAccelerators) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<unsigned> command;
    };
    // Only exact modifier sets match: adding Shift or Meta to Alt+O matches nothing. Shift+Insert
    // still matches with the Keypad flag, so that flag is ignored.
    const Case cases[] = {
        {Qt::Key_O, Qt::AltModifier, ID_FILE_OPEN},
        {Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO},
        {Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT},
        {Qt::Key_Insert, Qt::ShiftModifier | Qt::KeypadModifier, ID_EDIT_PASTE},
        {Qt::Key_F6, Qt::ShiftModifier, ID_PREV_PANE},
        {Qt::Key_C, Qt::ControlModifier, std::nullopt},  // Ctrl goes to the terminal
        {Qt::Key_O, Qt::AltModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_O, Qt::AltModifier | Qt::MetaModifier, std::nullopt},
        {Qt::Key_T, Qt::AltModifier, std::nullopt},  // the Transfer menu's mnemonic
        {Qt::Key_Delete, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(AcceleratorCommand(press), c.command);
    }
}

// A key of a Cyrillic layout: its key and text are the Cyrillic letter, its X key code is its
// place on the keyboard and, as a platform may report, its native virtual key is the keysym of
// the Cyrillic letter or the Latin virtual-key code of the place.
QKeyEvent CyrillicKey(QEvent::Type type, char32_t letter, quint32 keyCode, quint32 nativeKey,
                      Qt::KeyboardModifiers modifiers) {
    // keyCode goes in as the native scan code and nativeKey as the native virtual key. The native
    // modifiers are 0, and the Qt key is the upper-case letter.
    return QKeyEvent(type, static_cast<int>(QChar::toUpper(letter)), modifiers, keyCode, nativeKey,
                     0, QString::fromUcs4(&letter, 1));
}

TEST_F(MainFrameTest, AcceleratorsMatchThePhysicalKeyOnANonLatinLayout) {
    struct Case {
        const char* what;
        char32_t letter;
        quint32 keyCode;
        quint32 nativeKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<unsigned> command;
    };
    // Most cases place the letter by its scan code. The V and X cases give no scan code and rely
    // on a Latin virtual key alone, upper or lower case. The last case has neither, so it matches
    // nothing.
    const Case cases[] = {
        {"Alt and the O key (shcha), by its place", U'щ', 32, 0x6d9, Qt::AltModifier, ID_FILE_OPEN},
        {"Alt and the C key (es), by its place", U'с', 54, 0x6d3, Qt::AltModifier, ID_EDIT_COPY},
        {"Alt and the Z key (ya), by its place", U'я', 52, 0x6d1, Qt::AltModifier, ID_EDIT_UNDO},
        {"Alt and the V key, by a Latin virtual-key code", U'м', 0, 'V', Qt::AltModifier,
         ID_EDIT_PASTE},
        {"Alt and the X key, by a lower-case Latin keysym", U'ч', 0, 'x', Qt::AltModifier,
         ID_EDIT_CUT},
        {"Alt and Shift and the O key: no entry", U'щ', 32, 0x6d9,
         Qt::AltModifier | Qt::ShiftModifier, std::nullopt},
        {"the O key alone: typing", U'щ', 32, 0x6d9, Qt::NoModifier, std::nullopt},
        {"Alt and the T key: the Transfer menu's mnemonic", U'е', 28, 0x6c5, Qt::AltModifier,
         std::nullopt},
        {"Alt and a letter with no place known", U'щ', 0, 0x6d9, Qt::AltModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QKeyEvent press =
            CyrillicKey(QEvent::KeyPress, c.letter, c.keyCode, c.nativeKey, c.modifiers);
        EXPECT_EQ(AcceleratorCommand(press), c.command);
    }
    // Punctuation keeps the layout's meaning even where a letter sits on a US keyboard.
    const QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::AltModifier, 58, ',', 0, ",");
    EXPECT_EQ(AcceleratorCommand(comma), std::nullopt);
}

TEST_F(MainFrameTest, AltOOnACyrillicLayoutOpensTheFileDialog) {
    ASSERT_TRUE(Start());
    Activate();
    QWidget* terminal = QApplication::focusWidget();
    const std::string before = Text();
    // Both events are sent as a real key would deliver them. One dialog shows the key was handled
    // once, and the unchanged text shows no letter was typed.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent key = CyrillicKey(type, U'щ', 32, 0x6d9, Qt::AltModifier);
        QApplication::sendEvent(terminal, &key);
    }
    EXPECT_EQ(dialogs.openAsked, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Text(), before);
}

// Sets the link's environment variables for a test and puts them back when it ends.
class LinkEnvironmentScope {
  public:
    // A null value unsets the variable, so a case can leave either one undefined.
    LinkEnvironmentScope(const char* link, const char* usbId) {
        Set("KRDTL_LINK", link);
        Set("KRDTL_USB_ID", usbId);
    }
    // Both variables are unset on exit, whatever they held before the test.
    ~LinkEnvironmentScope() {
        unsetenv("KRDTL_LINK");
        unsetenv("KRDTL_USB_ID");
    }

  private:
    static void Set(const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
};

TEST_F(MainFrameTest, StatusBarPanesShowTheLinkAndTheLocks) {
    const LinkEnvironmentScope simulated("sim", nullptr);
    ASSERT_TRUE(Start());
    Frame().OnIdleUpdate();
    // The offscreen platform reports no lock as on.
    EXPECT_EQ(Frame().IndicatorTexts(), (std::vector<QString>{"", "", "", "", "USB Open"}));
    Document().OnUsbClose();
    // Closing the link changes only the last pane.
    Frame().OnIdleUpdate();
    EXPECT_EQ(Frame().IndicatorTexts().back(), "USB Closed");
}

// Without a device the link pane says what the program waits for, and a device the user may
// not open says so there as long as it refuses.
TEST_F(MainFrameTest, LinkPaneSaysWhatTheProgramWaitsFor) {
    struct Case {
        const char* link;   // KRDTL_LINK
        const char* usbId;  // KRDTL_USB_ID
        int initResult;     // 0: no device
        int openResult;
        QString pane;
    };
    // Each case sets the environment and the double's Init and Open results before a fresh start.
    // KRDTL_USB_ID is shown in lower case, so 0BAD:cafe becomes 0bad:cafe, and an empty id gives
    // the same text as none.
    const Case cases[] = {
        {nullptr, nullptr, 0, 0, "Waiting for USB 1209:000d"},
        {"usb", "0BAD:cafe", 0, 0, "Waiting for USB 0bad:cafe"},
        {"usb", "", 1, 1, "Waiting for USB 1209:000d"},  // found, but it failed to open
        {nullptr, nullptr, 1, CX_OPEN_ACCESS_DENIED, "USB Access Denied"},
        {"sim", nullptr, 0, 0, "USB Closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane.toStdString());
        const LinkEnvironmentScope scope(c.link, c.usbId);
        Restart();
        link_double::SetDefaultResult(link_double::Fn::Init, c.initResult);
        link_double::SetDefaultResult(link_double::Fn::Open, c.openResult);
        ASSERT_TRUE(Start());
        Frame().show();
        EXPECT_TRUE(WaitFor([&] { return LinkPaneAfterIdle() == c.pane; }))
            << LinkPaneAfterIdle().toStdString();

        // Once a device opens, the pane says so.
        link_double::SetDefaultResult(link_double::Fn::Init, 1);
        link_double::SetDefaultResult(link_double::Fn::Open, 0);
        EXPECT_TRUE(WaitFor([&] { return LinkPaneAfterIdle() == "USB Open"; }))
            << LinkPaneAfterIdle().toStdString();
    }
}

// Without a pointer: each toolbar button's command is a menu item too (F10 and the mnemonics
// reach every menu item), and a screen reader finds a name on every button and item.
TEST_F(MainFrameTest, EveryToolbarCommandIsAMenuItemAndEveryControlIsNamed) {
    ASSERT_TRUE(Start());
    // Collects every menu command so each toolbar command can be checked against it.
    std::set<unsigned> menuCommands;
    for (QMenu* menu : Frame().Popups()) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            menuCommands.insert(CommandOf(item));
            SCOPED_TRACE(item->text().toStdString());
            // The accessible child at the item's index must have a non-empty name, since that name
            // is what a screen reader reads.
            const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->child(static_cast<int>(menu->actions().indexOf(item)))
                             ->text(QAccessible::Name)
                             .isEmpty());
        }
    }
    for (QAction* action : Frame().ToolBar()->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        SCOPED_TRACE(CommandOf(action));
        EXPECT_TRUE(menuCommands.contains(CommandOf(action)));
        const QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(Button(CommandOf(action)));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(MainFrameTest, AboutBoxIsDialog100) {
    // The dialog is built directly, without Start, because only the dialog itself is under test.
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About KrdtlUsb");
    const auto labels = about.findChildren<QLabel*>();
    // Exactly two labels are expected: the icon first, then the version text.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->pixmap().isNull());
    EXPECT_EQ(labels[0]->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(labels[0]->accessibleName(), "KrdtlUsb");  // read out, not an anonymous image
    EXPECT_EQ(labels[1]->text(), "KrdtlUsb Version 1.01");
    const auto buttons = about.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_TRUE(buttons[0]->isDefault());
    // Laid out as the template says: the icon left, the text right of it, the button right.
    EXPECT_LT(labels[0]->geometry().right(), labels[1]->geometry().left());
    EXPECT_LT(labels[1]->geometry().right(), buttons[0]->geometry().left());
    EXPECT_LE(buttons[0]->geometry().right(), about.width());

    about.show();
    // Return triggers the default OK button, which accepts the dialog and hides it.
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
