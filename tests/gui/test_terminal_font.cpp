// Font records as Qt fonts and back, and the terminal font as the window shows it.
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTimer>

#include <functional>
#include <utility>

#include "gui/terminal_window_fixture.h"
#include "platform/private_profile.h"
#include "platform/qt/qt_font.h"
#include "terminal/qt/qt_terminal_dialogs.h"

namespace {

// Builds a record that starts as weight 400 FixedSys with the fixed-pitch, modern family byte,
// then lets `change` alter any field, so each case below differs from this base only in what its
// lambda sets.
LogFont Record(const std::function<void(LogFont&)>& change) {
    LogFont record;
    record.lfWeight = 400;
    record.lfPitchAndFamily = 49;  // fixed pitch, modern
    SetFaceName(record, "FixedSys");
    change(record);
    return record;
}

// One row of the table test: a label that SCOPED_TRACE prints on failure, the record fed to
// FontFromRecord, and the check run on the font it returns.
struct FontCase {
    const char* what;
    LogFont record;
    std::function<void(const QFont&)> check;
};

// Checks go through QFontInfo where the font actually resolved matters (family, pixel size, pitch,
// italic), and through the QFont itself where only the request is compared (weight, underline,
// strike-out, style strategy).
TEST(FontFromRecord, TheNearestQtFontToEachRecord) {
    const FontCase cases[] = {
        {"a face that does not exist, fixed pitch asked for: a fixed-pitch font",
         Record([](LogFont&) {}),
         [](const QFont& font) { EXPECT_TRUE(QFontInfo(font).fixedPitch()); }},
        {"an empty face, fixed pitch: a fixed-pitch font",
         Record([](LogFont& r) { SetFaceName(r, ""); }),
         [](const QFont& font) { EXPECT_TRUE(QFontInfo(font).fixedPitch()); }},
        {"an existing face is taken", Record([](LogFont& r) {
             SetFaceName(r, "DejaVu Serif");
             r.lfPitchAndFamily = 0x12;  // variable pitch, roman
         }),
         [](const QFont& font) { EXPECT_EQ(QFontInfo(font).family(), "DejaVu Serif"); }},
        {"negative height: the characters' height in pixels",
         Record([](LogFont& r) { r.lfHeight = -16; }),
         [](const QFont& font) { EXPECT_EQ(QFontInfo(font).pixelSize(), 16); }},
        {"positive height: the character cell's height",
         Record([](LogFont& r) { r.lfHeight = 20; }),
         [](const QFont& font) {
             // A positive height is the cell height, so ascent plus descent, not the pixel size,
             // is compared with 20, allowing one pixel for rounding.
             const QFontMetricsF metrics(font);
             EXPECT_NEAR(metrics.ascent() + metrics.descent(), 20, 1);
         }},
        {"width: the average character width, by stretching", Record([](LogFont& r) {
             // The height is fixed at 16 pixels so the stretch is measured against a known size;
             // the average width must come within 1.5 pixels of 16.
             r.lfHeight = -16;
             r.lfWidth = 16;
         }),
         [](const QFont& font) { EXPECT_NEAR(QFontMetricsF(font).averageCharWidth(), 16, 1.5); }},
        {"weight, italic, underline, strike-out", Record([](LogFont& r) {
             // Weight 700 must come out as QFont::Bold; the other three flags are plain on/off
             // bytes.
             r.lfWeight = 700;
             r.lfItalic = 1;
             r.lfUnderline = 1;
             r.lfStrikeOut = 1;
         }),
         [](const QFont& font) {
             EXPECT_EQ(font.weight(), QFont::Bold);
             EXPECT_TRUE(QFontInfo(font).italic());
             EXPECT_TRUE(font.underline());
             EXPECT_TRUE(font.strikeOut());
         }},
        {"weight 0: normal", Record([](LogFont& r) { r.lfWeight = 0; }),
         [](const QFont& font) { EXPECT_EQ(font.weight(), QFont::Normal); }},
        {"non-antialiased quality", Record([](LogFont& r) { r.lfQuality = 3; }),
         [](const QFont& font) { EXPECT_TRUE(font.styleStrategy() & QFont::NoAntialias); }},
        {"a height beyond reason is bounded",
         Record([](LogFont& r) { r.lfHeight = -2147483647 - 1; }),
         [](const QFont& font) { EXPECT_LE(font.pixelSize(), 1000); }},
    };
    // SCOPED_TRACE puts each case's label into any failure message, so a failing row is named
    // although all rows share one loop.
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case writes the smallest int as -2147483647 - 1 because 2147483648 is not an
        // int literal; its check only bounds the resulting pixel size at 1000.
        c.check(FontFromRecord(c.record));
    }
}

TEST(FontFromRecord, AFontChosenInTheDialogComesBackAsItsRecordAndPointSize) {
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSizeF(12);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    // 96 is the resolution in dots per inch used for the conversion: 12 points is 12 * 96 / 72 =
    // 16 pixels, so lfHeight is -16 (negative: character height), and pointSize is kept in tenths
    // of a point, 120.
    const FontChoice choice = ChoiceFromFont(chosen, 96);
    EXPECT_EQ(choice.pointSize, 120);
    EXPECT_EQ(choice.record.lfHeight, -16);
    EXPECT_EQ(choice.record.lfWeight, 700);
    EXPECT_EQ(choice.record.lfItalic, 1);
    EXPECT_EQ(choice.record.lfUnderline, 1);
    EXPECT_EQ(choice.record.lfStrikeOut, 0);
    // The face is fixed pitch, so the family byte comes out 49, the same value Record starts from.
    EXPECT_EQ(choice.record.lfPitchAndFamily, 49);
    EXPECT_EQ(FaceName(choice.record), "DejaVu Sans Mono");

    // Round trip: the record alone, without the point size, must rebuild a font of the same
    // family, the same 16-pixel height, bold and italic.
    const QFont back = FontFromRecord(choice.record);
    EXPECT_EQ(QFontInfo(back).family(), "DejaVu Sans Mono");
    EXPECT_EQ(QFontInfo(back).pixelSize(), 16);
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());

    // A proportional face must not be marked fixed pitch; only the low two bits of the family byte
    // are compared.
    QFont proportional("DejaVu Sans");
    proportional.setPointSizeF(9);
    EXPECT_EQ(ChoiceFromFont(proportional, 96).record.lfPitchAndFamily & 3, 2);  // variable
}

TEST_F(TerminalWindowTest, TheWindowShowsTheFontOfTheSettingsFileFromTheInitialUpdateOn) {
    // The settings file holds only Height and FaceName; the load fills the other keys with their
    // defaults.
    WriteFile("KrdtlUsb.ini", "[Font]\nHeight=-20\nFaceName=FixedSys\n");
    // Measured before the initial update so the comparison shows that the 20-pixel font replaced
    // the smaller one the window started with.
    const double before = LineHeight();
    view.OnInitialUpdate();
    EXPECT_EQ(QFontInfo(window->TerminalFont()).pixelSize(), 20);
    EXPECT_TRUE(QFontInfo(window->TerminalFont()).fixedPitch());
    EXPECT_GT(LineHeight(), before);

    // Queues the answer the fixture's dialogs give to the next Font command: 30 pixels, and 225
    // tenths of a point, which is 30 * 72 / 96 = 22.5 points at 96 dpi.
    LogFont chosen = Record([](LogFont& r) { r.lfHeight = -30; });
    dialogs->fonts.push_back(FontChoice{chosen, 225});
    view.OnToolFont();
    EXPECT_EQ(QFontInfo(window->TerminalFont()).pixelSize(), 30);
}

// The Font command with Qt's own font dialog, which the test answers with OK once it shows,
// after `change` (if any) has chosen something in it.
class RealFontDialogTest : public TerminalWindowTest {
  protected:
    // Installs the real Qt dialogs, so OnToolFont opens a modal QFontDialog and does not return
    // until it closes; the 10 ms timer, ticking inside that dialog's event loop, is what finds the
    // dialog and presses OK.
    void ChooseFontWithOk(std::function<void(QFontDialog&)> change = {}) {
        window->SetDialogs(std::make_unique<QtTerminalDialogs>(window));
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&answer, &change] {
            if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                // Stops polling first so a later tick cannot reach the dialog again while `change`
                // runs or after accept.
                answer.stop();
                if (change) {
                    change(*dialog);
                }
                dialog->accept();
            }
        });
        answer.start();
        view.OnToolFont();
        // Lets the window apply the accepted font before the caller inspects it.
        Settle();
    }

    // The fifteen keys' values as the font load reads them, defaults for missing keys.
    std::vector<std::string> FontKeys() const {
        // Reads the file the view itself uses, so the comparison sees exactly what a later load
        // would see.
        const std::string path = view.GetSettingsPath();
        const std::pair<const char*, int> numbers[] = {
            {"Size", 90},       {"Height", 0},          {"Width", 0},        {"Escapement", 0},
            {"Orientation", 0}, {"Weight", 400},        {"Italic", 0},       {"Underline", 0},
            {"StrikeOut", 0},   {"CharSet", 0},         {"OutPrecision", 1}, {"ClipPrecision", 2},
            {"Quality", 1},     {"PitchAndFamily", 49},
        };
        // Each entry is formatted as key=value so a mismatch names the key; the order matters,
        // since tests index it (0 Size, 1 Height, 5 Weight, 6 Italic, 14 FaceName).
        std::vector<std::string> values;
        for (const auto& [key, fallback] : numbers) {
            values.push_back(
                key + ("=" + std::to_string(GetPrivateProfileInt("Font", key, fallback, path))));
        }
        // A 64-byte buffer bounds the face name read back; its size is passed to
        // GetPrivateProfileString.
        char face[64];
        GetPrivateProfileString("Font", "FaceName", "FixedSys", face, sizeof face, path);
        values.push_back(std::string("FaceName=") + face);
        return values;
    }
};

// OK with nothing changed must leave everything as it was: shown family, style, pixel size and
// italic, and every stored key including the point size, for a missing file, bold, italic, and a
// 13-pixel height that matches no whole point size.
TEST_F(RealFontDialogTest, OkWithoutAChangeKeepsTheFontItsStyleAndEveryKeysValue) {
    struct Case {
        const char* what;
        const char* ini;  // null: no settings file
        bool italic;
    };
    const Case cases[] = {
        {"no settings file: the defaults", nullptr, false},
        {"a regular face whose first style is oblique",
         "[Font]\nSize=120\nHeight=-16\nFaceName=DejaVu Sans Mono\n", false},
        {"a bold face", "[Font]\nHeight=-13\nWeight=700\nFaceName=DejaVu Sans Mono\n", false},
        {"an italic face stays italic", "[Font]\nItalic=1\nFaceName=DejaVu Sans Mono\n", true},
        {"a proportional face at a height of no whole point size",
         "[Font]\nHeight=-13\nPitchAndFamily=34\nFaceName=DejaVu Sans\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes any file a previous case wrote, so each case starts from its own settings or,
        // for the first, from none.
        std::filesystem::remove(view.GetSettingsPath());
        if (c.ini != nullptr) {
            WriteFile("KrdtlUsb.ini", c.ini);
        }
        view.OnInitialUpdate();
        Settle();
        const std::vector<std::string> before = FontKeys();
        // Captured after Settle so the comparison is against the font the window resolved from the
        // file, not the one it started with.
        const QFontInfo shownBefore(window->TerminalFont());

        ChooseFontWithOk();

        const QFontInfo shown(window->TerminalFont());
        EXPECT_EQ(shown.italic(), c.italic);
        EXPECT_EQ(shown.styleName(), shownBefore.styleName());
        EXPECT_EQ(shown.family(), shownBefore.family());
        EXPECT_EQ(shown.pixelSize(), shownBefore.pixelSize());
        EXPECT_EQ(FontKeys(), before);
    }
}

TEST_F(RealFontDialogTest, AFontChosenInTheDialogIsShownAndWritten) {
    ChooseFontWithOk([](QFontDialog& dialog) {
        // 14 points at 96 dpi is 14 * 96 / 72 = 18.67 pixels, shown as 19 and stored as
        // Height=-19, with Size=140 in tenths of a point.
        QFont larger("DejaVu Sans Mono", 14);
        larger.setStyleName("Bold");
        dialog.setCurrentFont(larger);
    });
    const QFontInfo shown(window->TerminalFont());
    EXPECT_EQ(shown.family(), "DejaVu Sans Mono");
    EXPECT_TRUE(shown.bold());
    EXPECT_FALSE(shown.italic());
    EXPECT_EQ(shown.pixelSize(), 19);
    const std::vector<std::string> keys = FontKeys();
    EXPECT_EQ(keys[0], "Size=140");
    EXPECT_EQ(keys[1], "Height=-19");
    EXPECT_EQ(keys[5], "Weight=700");
    EXPECT_EQ(keys[6], "Italic=0");
    EXPECT_EQ(keys[14], "FaceName=DejaVu Sans Mono");
}

// After each font change the scroll bar must stay at its maximum and the last text row must lie
// wholly inside the viewport.
TEST_F(TerminalWindowTest, AfterAFontChangeTheCaretAndTheEndOfTheTextStayInView) {
    std::string output;
    for (int i = 0; i < 300; ++i) {
        output += "line " + std::to_string(i) + "\r\n";
    }
    view.AppendOutput(output + "> ");
    Settle();
    QScrollBar* bar = window->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());

    // Larger, smaller, then in between, so both growing and shrinking row heights are covered.
    for (const int height : {-40, -10, -24}) {
        SCOPED_TRACE(height);
        dialogs->fonts.push_back(
            FontChoice{Record([height](LogFont& r) { r.lfHeight = height; }), 180});
        view.OnToolFont();
        Settle();
        EXPECT_EQ(bar->value(), bar->maximum());
        // The last row's offset from the top visible row is maximum + pageStep - 1 - value; at the
        // maximum that is pageStep - 1, so with a 20-row page and 18-pixel lines the row starts at
        // y = 342.
        const QRect lastRow(
            0,
            static_cast<int>((bar->maximum() + bar->pageStep() - 1 - bar->value()) * LineHeight()),
            window->viewport()->width(), static_cast<int>(LineHeight()));
        EXPECT_TRUE(window->viewport()->rect().contains(lastRow)) << lastRow.y();
    }
}

}  // namespace
