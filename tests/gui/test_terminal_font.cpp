// Font records as Qt fonts and back, and the terminal font as the window shows it.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <functional>

#include "gui/terminal_window_fixture.h"
#include "terminal/qt/qt_font.h"

namespace {

LogFont Record(const std::function<void(LogFont&)>& change) {
    LogFont record;
    record.lfWeight = 400;
    record.lfPitchAndFamily = 49;  // fixed pitch, modern
    SetFaceName(record, "FixedSys");
    change(record);
    return record;
}

struct FontCase {
    const char* what;
    LogFont record;
    std::function<void(const QFont&)> check;
};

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
             const QFontMetricsF metrics(font);
             EXPECT_NEAR(metrics.ascent() + metrics.descent(), 20, 1);
         }},
        {"width: the average character width, by stretching", Record([](LogFont& r) {
             r.lfHeight = -16;
             r.lfWidth = 16;
         }),
         [](const QFont& font) { EXPECT_NEAR(QFontMetricsF(font).averageCharWidth(), 16, 1.5); }},
        {"weight, italic, underline, strike-out", Record([](LogFont& r) {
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
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(FontFromRecord(c.record));
    }
}

TEST(FontFromRecord, AFontChosenInTheDialogComesBackAsItsRecordAndPointSize) {
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSizeF(12);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    const FontChoice choice = ChoiceFromFont(chosen, 96);
    EXPECT_EQ(choice.pointSize, 120);
    EXPECT_EQ(choice.record.lfHeight, -16);
    EXPECT_EQ(choice.record.lfWeight, 700);
    EXPECT_EQ(choice.record.lfItalic, 1);
    EXPECT_EQ(choice.record.lfUnderline, 1);
    EXPECT_EQ(choice.record.lfStrikeOut, 0);
    EXPECT_EQ(choice.record.lfPitchAndFamily, 49);
    EXPECT_EQ(FaceName(choice.record), "DejaVu Sans Mono");

    const QFont back = FontFromRecord(choice.record);
    EXPECT_EQ(QFontInfo(back).family(), "DejaVu Sans Mono");
    EXPECT_EQ(QFontInfo(back).pixelSize(), 16);
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());

    QFont proportional("DejaVu Sans");
    proportional.setPointSizeF(9);
    EXPECT_EQ(ChoiceFromFont(proportional, 96).record.lfPitchAndFamily & 3, 2);  // variable
}

TEST_F(TerminalWindowTest, TheWindowShowsTheFontOfTheSettingsFileFromTheInitialUpdateOn) {
    WriteFile("KrdtlUsb.ini", "[Font]\nHeight=-20\nFaceName=FixedSys\n");
    const double before = LineHeight();
    view.OnInitialUpdate();
    EXPECT_EQ(QFontInfo(window->TerminalFont()).pixelSize(), 20);
    EXPECT_TRUE(QFontInfo(window->TerminalFont()).fixedPitch());
    EXPECT_GT(LineHeight(), before);

    LogFont chosen = Record([](LogFont& r) { r.lfHeight = -30; });
    dialogs->fonts.push_back(FontChoice{chosen, 225});
    view.OnToolFont();
    EXPECT_EQ(QFontInfo(window->TerminalFont()).pixelSize(), 30);
}

}  // namespace
