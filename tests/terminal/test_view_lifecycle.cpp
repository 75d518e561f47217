// The view's life: creation, the initial update and its order, the timer that reopens the
// link, and the terminal font from the settings file and the Font command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "terminal/view_test_support.h"

namespace {

using link_double::Fn;

// The link calls in order with Rcv calls dropped, leaving only the open sequence and the sends to
// compare.
std::vector<Fn> CallsButRcv() {
    std::vector<Fn> calls;
    for (const link_double::Call& call : link_double::Log()) {
        if (call.fn != Fn::Rcv) {
            calls.push_back(call.fn);
        }
    }
    return calls;
}

// Distinct values, negative ones among them, so that a key lost or swapped between writing and
// reading the settings file shows.
LogFont ChosenRecord() {
    LogFont record;
    record.lfHeight = -16;
    record.lfWidth = 7;
    record.lfEscapement = 900;
    record.lfOrientation = -450;
    record.lfWeight = 700;
    record.lfItalic = 1;
    record.lfUnderline = 0;
    record.lfStrikeOut = 1;
    record.lfCharSet = 128;
    record.lfOutPrecision = 3;
    record.lfClipPrecision = 2;
    record.lfQuality = 5;
    record.lfPitchAndFamily = 49;
    SetFaceName(record, "DejaVu Sans Mono");
    return record;
}

// Creation sets the limit to 1048575 and leaves no text, no modified flag and no font of the
// view's own.
TEST_F(ViewTest, CreationLeavesAnEmptyTerminalAtTheEditViewsLimit) {
    EXPECT_EQ(view.OnCreate(), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(view.GetEditCtrl().GetLimitText(), 1048575);
    EXPECT_FALSE(view.GetEditCtrl().GetModify());
    EXPECT_EQ(view.GetFont(), nullptr);
}

TEST_F(ViewTest, InitialUpdatesRegisterOnceReadTheFontEachTimeAndKeepOneTimer) {
    view.OnCreate();
    WriteFile("KrdtlUsb.ini", "[Font]\nHeight=-16\nFaceName=Courier\n");
    view.SetWindowText(std::string(20000, 'x'));

    view.OnInitialUpdate();
    // Each entry records the edit limit at the call: registration and the font come at the
    // creation limit, and the limit is 10240 by the time the timer is set.
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "register drop target, limit 1048575",
                            "font Courier, limit 1048575",
                            "timer 1 200, limit 10240",
                        }));
    ASSERT_TRUE(host.shownFont);
    EXPECT_EQ(host.shownFont->lfHeight, -16);
    EXPECT_EQ(Text().size(), 20000u);  // longer text stays until output trims it

    WriteFile("KrdtlUsb.ini", "[Font]\nHeight=-20\nFaceName=Mono\n");
    host.log.clear();
    view.OnInitialUpdate();
    // A second update does not register again, but it rereads the font from the file and sets
    // timer 1 again.
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "font Mono, limit 10240",
                            "timer 1 200, limit 10240",
                        }));
    EXPECT_EQ(host.shownFont->lfHeight, -20);
    // Setting timer 1 again replaces it, leaving a single timer of 200.
    EXPECT_EQ(host.timers, (std::map<unsigned, unsigned>{{1, 200}}));
    EXPECT_EQ(view.GetEditCtrl().GetLimitText(), 10240);
}

TEST_F(ViewTest, AFailedDropRegistrationIsTriedAgainAtTheNextInitialUpdate) {
    host.registrationSucceeds = false;
    view.OnInitialUpdate();
    host.registrationSucceeds = true;
    view.OnInitialUpdate();
    view.OnInitialUpdate();
    // After a failed registration the next update registers; once that succeeds the third update
    // does not, so the log holds exactly one such entry.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "register drop target, limit 10240"), 1);
}

TEST_F(ViewTest, EveryTickWhateverItsIdTriesToOpenTheClosedLink) {
    link_double::QueueResult(Fn::Init, 0);  // no device at the first tick
    view.OnTimer(1);
    // A failed Init stops the open there: no Open and no Send.
    EXPECT_EQ(CallsButRcv(), (std::vector<Fn>{Fn::Init}));
    EXPECT_EQ(Text(), "");  // a failed open reports nothing

    view.OnTimer(7);
    // The second tick, with another id, opens the link: Init, Open, then a Send.
    EXPECT_EQ(CallsButRcv(), (std::vector<Fn>{Fn::Init, Fn::Init, Fn::Open, Fn::Send}));
    EXPECT_EQ(Text(), "\r\nUSB Opened\r\n");

    view.OnTimer(1);  // open: returns at once
    EXPECT_EQ(CallsButRcv().size(), 4u);
}

TEST_F(ViewTest, AConfirmedFontIsShownWrittenAndReadBackTheSame) {
    WriteFile("KrdtlUsb.ini", "[Other]\nkeep=1\n[Font]\nFaceName=Courier\nHeight=-12\n");
    view.OnInitialUpdate();
    const LogFont loaded = *host.shownFont;
    host.dialogs.fonts.push_back(FontChoice{ChosenRecord(), 120});

    view.OnToolFont();

    ASSERT_EQ(host.dialogs.fontDialogStartedOn.size(), 1u);
    // The dialog starts on the font read from the file.
    EXPECT_EQ(host.dialogs.fontDialogStartedOn[0], loaded);
    EXPECT_EQ(host.shownFont, ChosenRecord());
    // The other section and the order of existing keys stay; FaceName and Height are rewritten in
    // place, and the remaining keys, Size with the dialog's 120 among them, are added after them.
    EXPECT_EQ(ReadFile(SettingsPath()),
              "[Other]\nkeep=1\n[Font]\nFaceName=DejaVu Sans Mono\nHeight=-16\n"
              "Size=120\nWidth=7\nEscapement=900\nOrientation=-450\nWeight=700\nItalic=1\n"
              "Underline=0\nStrikeOut=1\nCharSet=128\nOutPrecision=3\nClipPrecision=2\n"
              "Quality=5\nPitchAndFamily=49\n");

    view.OnInitialUpdate();
    // Reading the file back gives the chosen record unchanged.
    EXPECT_EQ(host.shownFont, ChosenRecord());
}

TEST_F(ViewTest, TheFontCommandOnAFreshFileWritesTheFifteenKeysInOrderFaceLast) {
    view.OnInitialUpdate();
    host.dialogs.fonts.push_back(FontChoice{ChosenRecord(), 120});
    view.OnToolFont();
    // Size, the dialog's second value, is written first.
    EXPECT_EQ(ReadFile(SettingsPath()),
              "[Font]\nSize=120\nHeight=-16\nWidth=7\nEscapement=900\nOrientation=-450\n"
              "Weight=700\nItalic=1\nUnderline=0\nStrikeOut=1\nCharSet=128\nOutPrecision=3\n"
              "ClipPrecision=2\nQuality=5\nPitchAndFamily=49\nFaceName=DejaVu Sans Mono\n");
}

TEST_F(ViewTest, ACancelledFontDialogTouchesNeitherTheFontNorTheFile) {
    // Hand-written content, with a comment, CR LF breaks and blanks around =, all of which must
    // survive byte for byte.
    const std::string before = "; hand-written\r\n[Font]\r\nHeight = -16\r\nSize=90\r\n";
    WriteFile("KrdtlUsb.ini", before);
    view.OnInitialUpdate();
    const std::optional<LogFont> shown = host.shownFont;
    // The number of font creations so far; a cancel must add none.
    const std::size_t attempts = host.fonts.requested.size();

    view.OnToolFont();  // no answer scripted: cancelled

    EXPECT_EQ(host.dialogs.fontDialogStartedOn.size(), 1u);
    EXPECT_EQ(host.shownFont, shown);
    EXPECT_EQ(host.fonts.requested.size(), attempts);
    EXPECT_EQ(ReadFile(SettingsPath()), before);
}

TEST_F(ViewTest, AFontThatCannotBeMadeLeavesTheDefaultFontAndTheFileAlone) {
    view.OnInitialUpdate();
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));  // reading made no file
    host.dialogs.fonts.push_back(FontChoice{ChosenRecord(), 120});
    // The next font creation fails, so the chosen font is never shown.
    host.fonts.FailNextAttempt();

    view.OnToolFont();

    EXPECT_EQ(host.shownFont, std::nullopt);
    EXPECT_EQ(view.GetFont(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

    // Without a font of its own, the dialog starts on the default font.
    view.OnToolFont();
    EXPECT_EQ(host.dialogs.fontDialogStartedOn.back(), std::nullopt);
}

}  // namespace
