// The session log: everything the terminal is given, in the order it is given, byte for byte,
// with or without time stamps; a log that cannot be opened or written is said once and stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "terminal/view_test_support.h"

namespace {

class SessionLogTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        view.GetEditCtrl().LimitText(COmbrixtp2View::kTerminalLimit);
    }

    void Type(const std::string& keys) {
        for (const char c : keys) {
            view.HandleKeyDown(KeyEvent{static_cast<unsigned>(std::toupper(c)), std::string(1, c)});
        }
        view.HandleKeyDown(KeyEvent{VK_RETURN, "\r"});
        view.HandleKeyUp(KeyEvent{VK_RETURN, ""});
    }

    // Device text in two frames that split a line, a text frame cut at its NUL, a typed line,
    // an echoed path, a link message, and enough output to trim the terminal.
    void PlaySession(const std::string& sent) {
        view.OnTimer(1);  // "USB Opened"
        view.AppendOutput("hello\r\nwor");
        view.AppendOutput("ld\r\n");
        link_double::QueueFrame(test_frames::Frame(test_frames::kText, {"cut\0junk", 8}));
        ASSERT_TRUE(DrainUntil([this] { return Text().ends_with("cut"); }));
        Type("ab");
        host.dialogs.filesToSend.push_back(sent);
        view.OnFileTransfer();
        ASSERT_TRUE(SenderDone());
        view.AppendOutput(std::string(12000, 'x'));
        ASSERT_LT(Text().size(), 12000u);  // trimmed
        view.StopLog();
    }
};

TEST_F(SessionLogTest, TheWholeSessionByteForByte) {
    const std::string sent = WriteFile("sent.bin", "data");
    const std::string log = (dir / "session.log").string();
    ASSERT_TRUE(view.StartLog(log, false));
    PlaySession(sent);
    EXPECT_EQ(ReadFile(log), "\r\nUSB Opened\r\nhello\r\nworld\r\ncutab\r\n" + sent + "\r\n" +
                                 std::string(12000, 'x'));
}

TEST_F(SessionLogTest, EachLineStartsWithItsLocalTime) {
    const std::string sent = WriteFile("sent.bin", "data");
    const std::string log = (dir / "session.log").string();
    WriteFile("session.log", "earlier\n");  // appended to, never replaced
    ASSERT_TRUE(view.StartLog(log, true));
    // 2026-12-12 23:10:00.123 UTC
    view.GetLog().SetClock([] {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(1797117000123));
    });
    PlaySession(sent);
    const std::string at = "2026-12-12T23:10:00.123 ";
    EXPECT_EQ(ReadFile(log), "earlier\n" + at + "\r\n" + at + "USB Opened\r\n" + at + "hello\r\n" +
                                 at + "world\r\n" + at + "cutab\r\n" + at + sent + "\r\n" + at +
                                 std::string(12000, 'x'));
}

TEST_F(SessionLogTest, ALogThatCannotBeOpenedOrWrittenIsSaidOnceAndStops) {
    view.AppendOutput("> ");
    EXPECT_FALSE(view.StartLog((dir / "missing" / "session.log").string(), false));
    EXPECT_FALSE(view.IsLogging());
    EXPECT_EQ(Text(), "> \r\nLog File Open Failed\r\n");

    ASSERT_TRUE(view.StartLog("/dev/full", false));  // opens, but every write fails
    view.AppendOutput("lost");
    view.OnTimer(1);
    view.AppendOutput("more");
    view.OnTimer(1);
    EXPECT_FALSE(view.IsLogging());
    EXPECT_TRUE(Text().ends_with("lost\r\nLog File Write Failed\r\n\r\nUSB Opened\r\nmore") ||
                Text().ends_with("lost\r\nUSB Opened\r\n\r\nLog File Write Failed\r\nmore"))
        << Text();
}

}  // namespace
