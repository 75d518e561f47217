// The main frame as the user sees it: menus, toolbar and status bar built from the tables, the
// prompts in the message pane, the View menu's check marks, the accelerator keys, and the
// About box.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app_fixture.h"
#include "resources/accelerators.h"
#include "resources/menu.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "resources/toolbar.h"
#include "shell/about_dialog.h"
#include "shell/frame_key_filter.h"
#include "shell/resource_text.h"

namespace {

unsigned CommandOf(const QAction* action) {
    return action->data().toUInt();
}

class MainFrameTest : public AppFixture {
  protected:
    // Opens popup `index` as the menu bar would, so that its items are brought up to date.
    QMenu* OpenMenu(std::size_t index) {
        QMenu* menu = Frame().Popups().at(index);
        emit menu->aboutToShow();
        return menu;
    }
    void CloseMenu(QMenu* menu) { emit menu->aboutToHide(); }
    QToolButton* Button(unsigned id) {
        return qobject_cast<QToolButton*>(
            Frame().ToolBar()->widgetForAction(Frame().CommandAction(id)));
    }
    QString Ready() const { return StringResource(AFX_IDS_IDLEMESSAGE); }
};

TEST_F(MainFrameTest, MenusAreTheMenuTable) {
    ASSERT_TRUE(Start());
    const auto& popups = Frame().Popups();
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
    EXPECT_EQ(app->GetRouter().OnCommand(ID_FILE_MRU_FILE1), nullptr);

    for (const char* name : {"a.txt", "b&c.txt", "d.txt", "e.txt", "f.txt"}) {
        ASSERT_TRUE(app->OpenDocumentFile(WriteFile(name, "x")));
    }
    items = recentItems();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CommandOf(items[i]), ID_FILE_MRU_FILE1 + unsigned(i));
        EXPECT_TRUE(items[i]->isEnabled());
        EXPECT_TRUE(items[i]->text().startsWith(QString("&%1 ").arg(i + 1)));
    }
    EXPECT_TRUE(items[0]->text().endsWith("f.txt"));
    EXPECT_TRUE(items[3]->text().endsWith("b&&c.txt"));

    items[3]->trigger();
    EXPECT_EQ(Caption(), "b&c.txt" + kCaptionEnd);
}

TEST_F(MainFrameTest, ToolbarIsTheToolbarTableAndMayDockAnywhereOrFloat) {
    ASSERT_TRUE(Start());
    QToolBar* bar = Frame().ToolBar();
    const QList<QAction*> actions = bar->actions();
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
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_TRUE(bar->isMovable());
    EXPECT_EQ(Frame().toolBarArea(bar), Qt::TopToolBarArea);
}

TEST_F(MainFrameTest, MessagePaneShowsThePromptOfTheHighlightedItemOrButton) {
    ASSERT_TRUE(Start());
    Activate();
    EXPECT_EQ(Frame().MessageText(), Ready());

    QMenu* file = OpenMenu(0);
    Frame().CommandAction(ID_FILE_SAVE_AS)->hover();
    EXPECT_EQ(Frame().MessageText(), "Save the active document with a new name");
    CloseMenu(file);
    EXPECT_EQ(Frame().MessageText(), Ready());

    QMenu* transfer = OpenMenu(3);
    Frame().CommandAction(ID_USB_OPEN)->hover();  // no prompt: the pane is empty
    EXPECT_EQ(Frame().MessageText(), "");
    Frame().CommandAction(ID_RECEIVE_FILE)->hover();
    EXPECT_EQ(Frame().MessageText(), ToQString(PromptFor(ID_RECEIVE_FILE)));
    CloseMenu(transfer);

    QTest::mouseMove(Button(ID_FILE_TRANSFER));
    ASSERT_TRUE(WaitFor([this] { return Frame().MessageText() == "Transfer file"; }));
    QTest::mouseMove(Frame().centralWidget(), Frame().centralWidget()->rect().center());
    EXPECT_TRUE(WaitFor([this] { return Frame().MessageText() == Ready(); }));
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

TEST_F(MainFrameTest, AltOOpensTheFileDialogAndNotTheToolMenu) {
    ASSERT_TRUE(Start());
    Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(dialogs.openAsked, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainFrameTest, F10OpensTheMenuBarForTheKeyboardAndReachesTheToolMenu) {
    ASSERT_TRUE(Start());
    Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    ASSERT_TRUE(
        WaitFor([this] { return QApplication::activePopupWidget() == Frame().Popups()[0]; }));
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    }
    ASSERT_TRUE(
        WaitFor([this] { return QApplication::activePopupWidget() == Frame().Popups()[4]; }));
    EXPECT_EQ(Frame().Popups()[4]->title(), "T&ool");
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

TEST_F(MainFrameTest, F6AndShiftF6DoNothing) {
    ASSERT_TRUE(Start());
    Activate();
    const std::string before = Text();
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
    }
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(dialogs.openAsked + dialogs.aboutShown + int(dialogs.proposals.size()), 0);
    EXPECT_EQ(app->GetRouter().QueryState(ID_NEXT_PANE).enabled, false);
}

TEST_F(MainFrameTest, OnlyTheTablesCombinationsAreAccelerators) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<unsigned> command;
    };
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

TEST_F(MainFrameTest, StatusBarPanesShowTheLinkAndTheLocks) {
    ASSERT_TRUE(Start());
    Frame().OnIdleUpdate();
    // The offscreen platform reports no lock as on.
    EXPECT_EQ(Frame().IndicatorTexts(), (std::vector<QString>{"", "", "", "", "USB Open"}));
    Document().OnUsbClose();
    Frame().OnIdleUpdate();
    EXPECT_EQ(Frame().IndicatorTexts().back(), "USB Closed");
}

TEST_F(MainFrameTest, AboutBoxIsDialog100) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About KrdtlUsb");
    const auto labels = about.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->pixmap().isNull());
    EXPECT_EQ(labels[0]->pixmap().size(), QSize(32, 32));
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
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
