// The resource tables as the user meets them: keys, menus, prompts, toolbar, pictures.

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/about_dialog.h"
#include "resources/accelerators.h"
#include "resources/images.h"
#include "resources/main_frame.h"
#include "resources/menu.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "resources/toolbar.h"
#include "resources/version.h"

namespace {

// The title must match exactly, ampersand included. A title that is not found is reported as a
// test failure.
const PopupMenu& MenuTitled(std::string_view title) {
    const auto menu = std::find_if(std::begin(kMainMenu), std::end(kMainMenu),
                                   [&](const PopupMenu& m) { return m.title == title; });
    EXPECT_NE(menu, std::end(kMainMenu)) << title;
    return *menu;
}

// Separators are included here as ID_SEPARATOR, as the expected lists below show.
std::vector<unsigned> CommandsOf(const PopupMenu& menu) {
    std::vector<unsigned> commands;
    for (const MenuItem& item : menu.items) {
        commands.push_back(item.command);
    }
    return commands;
}

TEST(Accelerators, TableHoldsItsFourteenEntriesInOrderAndNoCtrl) {
    const Accelerator expected[] = {
        {AccelKey::C, kAlt, ID_EDIT_COPY},         {AccelKey::N, kAlt, ID_FILE_NEW},
        {AccelKey::O, kAlt, ID_FILE_OPEN},         {AccelKey::P, kAlt, ID_FILE_PRINT},
        {AccelKey::S, kAlt, ID_FILE_SAVE},         {AccelKey::V, kAlt, ID_EDIT_PASTE},
        {AccelKey::Backspace, kAlt, ID_EDIT_UNDO}, {AccelKey::Delete, kShift, ID_EDIT_CUT},
        {AccelKey::F6, kNoModifier, ID_NEXT_PANE}, {AccelKey::F6, kShift, ID_PREV_PANE},
        {AccelKey::Insert, kAlt, ID_EDIT_COPY},    {AccelKey::Insert, kShift, ID_EDIT_PASTE},
        {AccelKey::X, kAlt, ID_EDIT_CUT},          {AccelKey::Z, kAlt, ID_EDIT_UNDO},
    };
    // std::equal with both ranges also fails if the table's length is not fourteen.
    EXPECT_TRUE(std::equal(std::begin(kAcceleratorTable), std::end(kAcceleratorTable),
                           std::begin(expected), std::end(expected)));
    // No entry may use Ctrl. The lookup cases below show that Ctrl combinations go to the
    // terminal.
    for (const Accelerator& entry : kAcceleratorTable) {
        EXPECT_EQ(entry.modifiers & kControl, 0u) << AcceleratorText(entry);
    }
}

TEST(Accelerators, LookupMatchesKeyAndModifiersExactly) {
    struct Case {
        AccelKey key;
        unsigned modifiers;
        std::optional<unsigned> command;
    };
    const Case cases[] = {
        {AccelKey::O, kAlt, ID_FILE_OPEN},
        {AccelKey::F6, kNoModifier, ID_NEXT_PANE},
        {AccelKey::F6, kShift, ID_PREV_PANE},
        {AccelKey::Insert, kShift, ID_EDIT_PASTE},
        {AccelKey::O, kControl, std::nullopt},          // Ctrl combinations reach the terminal
        {AccelKey::C, kControl, std::nullopt},          //
        {AccelKey::O, kAlt | kShift, std::nullopt},     // an extra modifier is another key
        {AccelKey::Delete, kNoModifier, std::nullopt},  // plain Delete edits the terminal
        {AccelKey::X, kNoModifier, std::nullopt},       // a typed letter
    };
    for (const Case& c : cases) {
        // The command 0 in this Accelerator only serves to build a readable label for a failure.
        EXPECT_EQ(FindAccelerator(c.key, c.modifiers), c.command)
            << AcceleratorText({c.key, c.modifiers, 0});
    }
}

// A later window test relies on both: the table must win over the menu bar's mnemonic.
TEST(Accelerators, AltOOpensAFileWhileTheToolMenuIsUnderlinedOnO) {
    EXPECT_EQ(FindAccelerator(AccelKey::O, kAlt), ID_FILE_OPEN);
    // The mnemonic comes from "T&ool" and is reported in lower case as 'o'.
    EXPECT_EQ(MenuMnemonic(MenuTitled("T&ool").title), 'o');
}

// The key a menu item shows at its right is a key that issues the item's command.
TEST(Menu, EveryKeyShownInTheMenuIsInTheAcceleratorTable) {
    int keysShown = 0;
    for (const PopupMenu& menu : kMainMenu) {
        for (const MenuItem& item : menu.items) {
            // MenuKeyText gives the key shown at the item's right, such as "Alt+O" for Open. Items
            // with no key text are skipped.
            const std::string_view keyText = MenuKeyText(item.text);
            if (keyText.empty()) {
                continue;
            }
            ++keysShown;
            const bool found =
                std::any_of(std::begin(kAcceleratorTable), std::end(kAcceleratorTable),
                            [&](const Accelerator& a) {
                                return a.command == item.command && AcceleratorText(a) == keyText;
                            });
            EXPECT_TRUE(found) << item.text;
        }
    }
    // Pinning the count stops the test from passing vacuously if the menu texts lose their key
    // parts.
    EXPECT_EQ(keysShown, 8);
}

TEST(Menu, BarAndItemsReadAsTheUserSeesThem) {
    std::vector<std::string_view> titles;
    for (const PopupMenu& menu : kMainMenu) {
        titles.push_back(menu.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"&File", "&Edit", "V&iew", "&Transfer",
                                                     "T&ool", "&Help"}));

    EXPECT_EQ(CommandsOf(MenuTitled("&File")),
              (std::vector<unsigned>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS,
                                     ID_SEPARATOR, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                                     ID_FILE_PRINT_SETUP, ID_SEPARATOR, ID_FILE_MRU_FILE1,
                                     ID_SEPARATOR, ID_APP_EXIT}));
    EXPECT_EQ(
        CommandsOf(MenuTitled("&Transfer")),
        (std::vector<unsigned>{ID_USB_OPEN, ID_SEPARATOR, ID_FILE_TRANSFER, ID_CANCEL_TRANSFER,
                               ID_RECEIVE_FILE, ID_SEPARATOR, ID_LOG_TO_FILE}));

    // Items[1] of File is Open. MenuLabel removes the key text and keeps the mnemonic.
    const MenuItem& open = MenuTitled("&File").items[1];
    EXPECT_EQ(MenuLabel(open.text), "&Open...");
    EXPECT_EQ(MenuKeyText(open.text), "Alt+O");
    // The indices follow the Transfer list checked above: 3 is Cancel Transfer, 4 is Receive File,
    // 5 is a separator and 6 is Log to File.
    EXPECT_EQ(MenuTitled("&Transfer").items[3].text, "Cancel Transfer");
    EXPECT_EQ(MenuTitled("&Transfer").items[4].text, "Receive File...");
    EXPECT_EQ(MenuTitled("&Transfer").items[6].text, "Log to File...");
}

// Exactly two kinds of item are grayed: the recent-file placeholder and Cancel Transfer.
TEST(Menu, OnlyTheEmptyRecentFileItemAndCancelTransferAreGrayed) {
    for (const PopupMenu& menu : kMainMenu) {
        for (const MenuItem& item : menu.items) {
            const bool isRecentFile = item.command == ID_FILE_MRU_FILE1;
            const bool isCancel = item.command == ID_CANCEL_TRANSFER;
            EXPECT_EQ(item.grayed, isRecentFile || isCancel) << item.text;
            if (isRecentFile) {
                EXPECT_EQ(item.text, "Recent File");
            }
        }
    }
}

TEST(Strings, PromptAndToolTipOfCommands) {
    struct Row {
        unsigned id;
        std::string_view prompt;
        std::string_view toolTip;
    };
    const Row rows[] = {
        {ID_FILE_NEW, "Create a new document", "New"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents", "Exit"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar", "Toggle StatusBar"},
        {ID_FILE_TRANSFER, "Transfer file", "Transfer"},
        {ID_RECEIVE_FILE, "Choose the file that receives data from the device", "Receive File"},
        {ID_CANCEL_TRANSFER, "Stop the file being sent and drop the files waiting",
         "Cancel Transfer"},
        {ID_LOG_TO_FILE, "Write the whole session to a file, or stop writing it", "Log to File"},
        {ID_PREV_PANE, "Switch back to the previous window pane", "Previous Pane"},
        {ID_FILE_MRU_FILE1, "Open this document", ""},  // a prompt without a tool tip
        {ID_FILE_MRU_LAST, "Open this document", ""},
        {ID_USB_OPEN, "", ""},  // no string: an empty message pane, no tool tip
        {ID_TOOL_FONT, "", ""},
        {ID_FILE_PRINT_DIRECT, "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PromptFor(row.id), row.prompt) << row.id;
        EXPECT_EQ(ToolTipFor(row.id), row.toolTip) << row.id;
    }
}

// Every menu item other than the two without a string shows a prompt, and every toolbar
// button has a tool tip.
TEST(Strings, MenuItemsHavePromptsAndButtonsHaveToolTips) {
    for (const PopupMenu& menu : kMainMenu) {
        for (const MenuItem& item : menu.items) {
            // Separators, ID_USB_OPEN and ID_TOOL_FONT must have an empty prompt, and every other
            // item a non-empty one.
            const bool withoutString = item.kind == MenuItemKind::Separator ||
                                       item.command == ID_USB_OPEN || item.command == ID_TOOL_FONT;
            EXPECT_EQ(PromptFor(item.command).empty(), withoutString) << item.text;
        }
    }
    for (unsigned command : ToolbarButtons()) {
        EXPECT_FALSE(ToolTipFor(command).empty()) << command;
    }
}

TEST(Strings, FrameworkTextsAndPaneTexts) {
    struct Row {
        unsigned id;
        std::string_view text;
    };
    const Row rows[] = {
        {AFX_IDS_APP_TITLE, "KrdtlUsb"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {AFX_IDS_UNTITLED, "\xE7\x84\xA1\xE9\xA1\x8C"},  // 無題, UTF-8
        // ﾌｧｲﾙが大きすぎて開けません。 with half-width katakana, UTF-8
        {AFX_IDP_FILE_TOO_LARGE,
         "\xEF\xBE\x8C\xEF\xBD\xA7\xEF\xBD\xB2\xEF\xBE\x99\xE3\x81\x8C\xE5\xA4\xA7\xE3\x81\x8D"
         "\xE3\x81\x99\xE3\x81\x8E\xE3\x81\xA6\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B"
         "\xE3\x82\x93\xE3\x80\x82"},
        {IDR_MAINFRAME, "ombrixtp2\n\nOmbrix\n\n\nOmbrixtp2.Document\nOmbrix Document"},
        {kWindowMenuPromptBase + (0xF120 - 0xF000) / 16, "Restore the window to normal size"},
        {61445, "Close print preview mode\nCancel Preview"},
        {ID_USB_CLOSE, ""},  // a command no item issues has no string
        {1, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LoadString(row.id), row.text) << row.id;
    }

    std::vector<std::string_view> paneTexts;
    for (unsigned indicator : kStatusIndicators) {
        paneTexts.push_back(LoadString(indicator));
    }
    // There are five indicator panes, and the first has no text.
    EXPECT_EQ(paneTexts, (std::vector<std::string_view>{"", "KANA", "CAP", "NUM", "SCRL"}));
}

TEST(Toolbar, ThirteenSlotsAndNineButtonsInOrder) {
    // The thirteen slots include separators, while ToolbarButtons yields only the nine buttons.
    EXPECT_EQ(std::size(kToolbarSlots), 13u);
    const auto buttons = ToolbarButtons();
    EXPECT_EQ(std::vector<unsigned>(buttons.begin(), buttons.end()),
              (std::vector<unsigned>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_TRANSFER,
                                     ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_PRINT,
                                     ID_APP_ABOUT}));
    // Slots are counted from 1 with separators included: Transfer is 5, Print 11, About 13.
    EXPECT_EQ(kToolbarSlots[4], ID_FILE_TRANSFER);
    EXPECT_EQ(kToolbarSlots[10], ID_FILE_PRINT);
    EXPECT_EQ(kToolbarSlots[12], ID_APP_ABOUT);
}

TEST(FrameAndAbout, TitleVersionAndAboutBox) {
    EXPECT_EQ(kFrameTitle, "KrdtlUsb : Quenor KRD-TL Series USB Terminal.");
    EXPECT_EQ(DottedVersion(kFileVersion), "1.0.1.0");
    EXPECT_EQ(DottedVersion(kProductVersion), "1.0.1.0");
    // DottedVersion gives the dotted form, whereas the stored FileVersion text is comma-separated.
    EXPECT_EQ(VersionText("FileVersion"), "1, 0, 1, 0");
    EXPECT_EQ(VersionText("FileDescription"), "KrdtlUsb MFC Apprication");
    EXPECT_EQ(VersionText("ProductName"), "KrdtlUsb Apprication");
    EXPECT_EQ(VersionText("LegalCopyright"), "");

    EXPECT_EQ(kAboutDialog.id, IDD_ABOUTBOX);
    EXPECT_EQ(kAboutDialog.caption, "About KrdtlUsb");
    // Control 0 shows the IDR_MAINFRAME resource, control 1 is the version text and control 2 is
    // the default OK button.
    ASSERT_EQ(kAboutDialog.controls.size(), 3u);
    const DialogControl& ok = kAboutDialog.controls[2];
    EXPECT_EQ(ok.kind, DialogControlKind::DefaultPushButton);
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(kAboutDialog.controls[1].text, "KrdtlUsb Version 1.01");
    EXPECT_EQ(kAboutDialog.controls[0].resource, IDR_MAINFRAME);
    // With a 6 by 13 pixel font the OK button, 178,7 50x14 units, sits at 267,11 75x22.
    const DialogRect pixels = DialogUnitsToPixels(ok.rect, 6, 13);
    EXPECT_EQ((std::vector<int>{pixels.x, pixels.y, pixels.width, pixels.height}),
              (std::vector<int>{267, 11, 75, 22}));
}

// Colours of an image's opaque pixels; fails the test when one is not a palette colour.
QSet<QRgb> OpaqueColours(const QImage& image) {
    const auto& palette = ImagePalette();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Fully transparent pixels are skipped. Any other pixel must be fully opaque and must
            // be one of ImagePalette's colours.
            if (qAlpha(pixel) == 0) {
                continue;
            }
            EXPECT_EQ(qAlpha(pixel), 255);
            EXPECT_NE(std::find(palette.begin(), palette.end(), pixel), palette.end())
                << std::hex << pixel;
            colours.insert(pixel);
        }
    }
    // The result holds each distinct colour once, so its size counts the colours in use.
    return colours;
}

TEST(Images, SizesAndSixteenColours) {
    struct Row {
        const char* name;
        QImage image;
        QSize size;
    };
    // The strip is 144 pixels wide, which is nine 16-pixel buttons side by side.
    std::vector<Row> rows = {
        {"strip", ToolbarStrip(), QSize(144, 15)},
        {"icon 32", AppIconImage(32), QSize(32, 32)},
        {"icon 16", AppIconImage(16), QSize(16, 16)},
    };
    for (std::size_t i = 0; i < ToolbarButtons().size(); ++i) {
        rows.push_back({"button", ToolbarImage(i), QSize(16, 15)});
    }
    for (const Row& row : rows) {
        EXPECT_EQ(row.image.size(), row.size) << row.name;
        const auto colours = OpaqueColours(row.image);
        EXPECT_LE(colours.size(), 16) << row.name;
        EXPECT_GE(colours.size(), 2) << row.name;  // a drawing, not a blank
    }
    // Index 9, one past the last button, gives a null image, and so does a 48-pixel icon, a size
    // that is not drawn.
    EXPECT_TRUE(ToolbarImage(ToolbarButtons().size()).isNull());
    EXPECT_TRUE(AppIconImage(48).isNull());
}

TEST(Images, StripHoldsTheButtonImagesSideBySideAndEachIsDistinct) {
    const QImage strip = ToolbarStrip();
    for (std::size_t i = 0; i < ToolbarButtons().size(); ++i) {
        const QImage button = ToolbarImage(i);
        // Button i is the 16 by 15 slice starting at x = i*16. With j < i, each pair of buttons is
        // compared once.
        EXPECT_EQ(strip.copy(static_cast<int>(i) * 16, 0, 16, 15), button) << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(ToolbarImage(j), button) << j << " and " << i;
        }
    }
}

TEST(Images, DesktopIconsMatchTheDrawing) {
    const QString dir = QStringLiteral(KRDTL_ICON_DIR);
    const QImage icon32(dir + "/krdtlusb.png");
    const QImage icon16(dir + "/krdtlusb-16.png");
    ASSERT_FALSE(icon32.isNull());
    ASSERT_FALSE(icon16.isNull());
    // If this fails, the message names the command that regenerates the checked-in icon files.
    EXPECT_EQ(icon32.convertToFormat(QImage::Format_ARGB32), AppIconImage(32))
        << "run krdtl_make_icons packaging/icons";
    EXPECT_EQ(icon16.convertToFormat(QImage::Format_ARGB32), AppIconImage(16));
}

// The scalable icon is the same drawing: rendered at whole multiples of 32 pixels (as the
// build renders the larger icons from it), each pixel of the drawing becomes a square.
TEST(Images, ScalableIconMatchesTheDrawing) {
    const QImage drawing = AppIconImage(32);
    for (const int size : {64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage rendered(
            QStringLiteral(KRDTL_RENDERED_ICON_DIR "/%1x%1/krdtlusb.png").arg(size));
        ASSERT_FALSE(rendered.isNull()) << "rendered from packaging/icons/krdtlusb.svg";
        // FastTransformation scales without smoothing, so each pixel of the 32-pixel drawing
        // becomes a solid square, 8 by 8 at size 256.
        EXPECT_EQ(rendered.convertToFormat(QImage::Format_ARGB32),
                  drawing.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

TEST(Images, IconsForTheWindowAndTheButtons) {
    // Icons need a QGuiApplication. The offscreen platform and the temporary runtime directory are
    // used only when the environment does not already set them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // runtimeDir is declared before app, so the directory still exists while the application is
    // destroyed.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    int argc = 1;
    char name[] = "test_resources";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    const QList<QSize> sizes = AppIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // A toolbar icon comes in the 16 by 15 button size only.
    EXPECT_EQ(ToolbarIcon(ID_FILE_OPEN).availableSizes(), QList<QSize>{QSize(16, 15)});
    // ID_FILE_SAVE_AS has a menu item but no toolbar button, so its icon is null.
    EXPECT_TRUE(ToolbarIcon(ID_FILE_SAVE_AS).isNull());  // a menu item without a button
}

}  // namespace
