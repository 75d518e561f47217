// What an idle terminal window wakes up for, offscreen: the caret blinks only while the terminal
// has the focus, and the reopen timer ticks only while the link is closed, on its beat.
#include <QElapsedTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "gui/terminal_window_fixture.h"

namespace {

using link_double::Fn;

// Counts the events of one type that reach `target`, and notes when each came (milliseconds
// since the counter was made).
class EventCounter : public QObject {
  public:
    EventCounter(QObject* target, QEvent::Type type) : m_target(target), m_type(type) {
        m_clock.start();
        target->installEventFilter(this);
    }
    ~EventCounter() override { m_target->removeEventFilter(this); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    int Count() const { return static_cast<int>(m_times.size()); }
    const std::vector<qint64>& Times() const { return m_times; }
    // Counts the events that come during `ms` milliseconds of a running event loop.
    int CountDuring(int ms) {
        const int before = Count();
        QTest::qWait(ms);
        return Count() - before;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_target && event->type() == m_type) {
            m_times.push_back(m_clock.elapsed());
        }
        return false;
    }

  private:
    QObject* m_target;
    QEvent::Type m_type;
    QElapsedTimer m_clock;
    std::vector<qint64> m_times;
};

// The caret blinks every half of Qt's cursor flash time (500 ms here): over 1.3 s a blinking
// caret repaints at least twice.
TEST_F(TerminalWindowTest, TheCaretBlinksOnlyWhileTheTerminalHasTheFocus) {
    QWidget otherWindow;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool blinks;
    };
    const Case cases[] = {
        {"the terminal has the focus", [&] { window->setFocus(); }, true},
        {"another widget of the window has it", [&] { otherWidget->setFocus(); }, false},
        {"another window is active",
         [&] {
             window->setFocus();
             otherWindow.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherWindow));
             otherWindow.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
         },
         false},
        {"its window is active again",
         [&] {
             otherWindow.hide();
             frame->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
             window->setFocus();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        Settle();
        EventCounter paints(window->viewport(), QEvent::Paint);
        // The repaint that hides or shows the caret at the change of focus comes first; the
        // count starts after it.
        paints.CountDuring(300);
        const int painted = paints.CountDuring(1300);
        if (c.blinks) {
            EXPECT_GE(painted, 2);
        } else {
            EXPECT_EQ(painted, 0);
        }
    }
}

// The link is open (the fixture opened it): the timer's ticks would do nothing, and the window
// does not wake for them once one has found the link open. Once the link is lost they come again,
// and the link reopens; while no device can be opened they keep coming every 200 ms.
TEST_F(TerminalWindowTest, TheReopenTimerTicksOnlyWhileTheLinkIsClosed) {
    EventCounter ticks(window, QEvent::Timer);
    EXPECT_LE(ticks.CountDuring(700), 1);  // the first, which finds the link open

    link_double::SetDefaultResult(Fn::Init, 0);  // no device for now
    link_double::QueueResult(Fn::Rcv, -1);       // the device is lost
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text().ends_with("\r\nUSB Disconnected\r\n"); }));
    const std::size_t initsBefore = link_double::CallCount(Fn::Init);
    QElapsedTimer closed;
    closed.start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return link_double::CallCount(Fn::Init) >= initsBefore + 5; }));
    // Five attempts, one per tick: about a second, never five ticks in a burst.
    EXPECT_GE(closed.elapsed(), 4 * 200 - 100);

    link_double::SetDefaultResult(Fn::Init, 1);  // the device is back
    ASSERT_TRUE(QTest::qWaitFor([&] { return document.IsLinkOpen(); }));
    const int ticksWhenOpen = ticks.Count();
    EXPECT_EQ(ticks.CountDuring(700), 0);
    EXPECT_GE(ticksWhenOpen, 6);
}

// The ticks that come after a rest fall on the timer's beat, whole periods from its start: the
// link is lost about 400 ms after the start, and the receiver gives it up 100 ms later (and the
// window hears of it at its next display frame), half-way between two beats.
TEST_F(TerminalWindowTest, TicksAfterARestKeepTheTimersBeat) {
    view.OnInitialUpdate();  // the timer starts anew now
    EventCounter ticks(window, QEvent::Timer);
    QTest::qWait(380);
    link_double::SetDefaultResult(Fn::Init, 0);
    link_double::QueueResult(Fn::Rcv, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.Count() >= 3; }));
    for (const qint64 at : ticks.Times()) {
        const qint64 offBeat = std::min(at % 200, 200 - at % 200);
        EXPECT_LE(offBeat, 50) << "a tick " << at << " ms after the start";
    }
}

// While the link is open the timer rests, but not while the session log holds bytes it has not
// written out: output logged with the link open reaches the file within a second, and then
// the timer rests again.
TEST_F(TerminalWindowTest, TheLogIsWrittenOutWhileTheLinkIsOpen) {
    const std::string logPath = (dir / "session.log").string();
    ASSERT_TRUE(view.StartLog(logPath, false));
    EventCounter ticks(window, QEvent::Timer);
    view.AppendOutput("logged while open\r\n");
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    const auto logged = [&] {
        std::ifstream file(logPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged() == "logged while open\r\n"; }, 2000));
    EXPECT_LE(sinceOutput.elapsed(), 1000);
    const int ticksWhileWriting = ticks.Count();
    EXPECT_EQ(ticks.CountDuring(700), 0);
    EXPECT_GE(ticksWhileWriting, 1);
    view.StopLog();
}

// A window left alone stops blinking after ten quiet seconds, its caret shown; anything that
// changes the text brings the blink back.
TEST_F(TerminalWindowTest, TheCaretRestsShownAfterTenQuietSeconds) {
    window->setFocus();
    Settle();
    ASSERT_TRUE(window->IsCaretBlinking());
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsCaretBlinking(); }, 15000));
    EXPECT_GE(quiet.elapsed(), 9500);
    EXPECT_TRUE(window->IsCaretOn());
    EventCounter paints(window->viewport(), QEvent::Paint);
    paints.CountDuring(300);  // the repaint that draws the caret shown for the rest
    EXPECT_EQ(paints.CountDuring(1300), 0);

    QTest::keyClick(window, Qt::Key_A);
    Settle();
    EXPECT_TRUE(window->IsCaretBlinking());
}

}  // namespace
