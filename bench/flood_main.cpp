// The terminal under a flood of device text: the simulated device sends 4091-byte text frames
// as fast as the program takes them, into the real window, for a while (10 s by default). The
// window is drawn offscreen unless QT_QPA_PLATFORM names another platform (with Qt's
// accessibility on, a screen reader's events come out of it too). A 10 ms timer on the UI thread
// shows how responsive the UI thread stays; the same timer run as long beforehand, with the
// link open but silent, shows what the machine itself allows.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "heartbeat.h"
#include "link/document.h"
#include "platform/qt/qt_ui_handoff_driver.h"
#include "shown_terminal.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"

namespace {

constexpr int kFloodFrameText = 4091;
constexpr int kFramesPerCommand = 100000;  // the most one flood command asks for
constexpr double kLatenessTargetMs = 50;

// Hands every text to the window's view and to a view without a window, and counts them.
class Tee : public TerminalOutput {
  public:
    explicit Tee(COmbrixtp2View& shown) : m_shown(shown) {}

    void AppendOutput(std::string text) override {
        if (static_cast<int>(text.size()) == kFloodFrameText) {
            ++floodFrames;
            floodBytes += text.size();
        }
        model.AppendOutput(text);
        m_shown.AppendOutput(std::move(text));
    }

    COmbrixtp2View model;
    long long floodFrames = 0;
    long long floodBytes = 0;

  private:
    COmbrixtp2View& m_shown;
};

// Times every event the UI thread handles (from the outermost call in), to tell the program's
// own longest step from time the thread spent waiting for a processor.
class TimingApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0) {
            return QApplication::notify(receiver, event);
        }
        ++m_depth;
        const QEvent::Type type = event->type();
        const double cpuBefore = ThreadCpuMs();
        m_clock.start();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = m_clock.nsecsElapsed() / 1e6;
        const double cpuMs = ThreadCpuMs() - cpuBefore;
        --m_depth;
        if (measuring) {
            if (ms > longestMs) {
                longestMs = ms;
                longestType = type;
            }
            longestCpuMs = std::max(longestCpuMs, cpuMs);
        }
        return handled;
    }

    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }

    bool measuring = false;
    double longestMs = 0;     // wall-clock time of the longest event
    double longestCpuMs = 0;  // the most processor time any one event took
    QEvent::Type longestType = QEvent::None;

  private:
    int m_depth = 0;
    QElapsedTimer m_clock;
};

// The involuntary context switches of the calling thread so far: how often the system took
// the processor away from it.
long InvoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// Counts the redraws of a widget.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
    long long paints = 0;
};

// Character `index` of the flood text taken as one stream: lines of 78 letters and CR LF, line
// n repeating the letter 'A' + n % 26.
char FloodCharacter(long long index) {
    constexpr int kLine = 80;
    const long long column = index % kLine;
    if (column < kLine - 2) {
        return static_cast<char>('A' + (index / kLine) % 26);
    }
    return column == kLine - 2 ? '\r' : '\n';
}

// Whether `text` is the end of the flood text after `frames` frames. Each flood command starts
// the text anew, and a new command is asked for every kFramesPerCommand frames.
bool IsFloodTail(const std::string& text, long long frames) {
    const long long framesOfLastCommand = frames == 0 ? 0 : (frames - 1) % kFramesPerCommand + 1;
    const long long streamLength = framesOfLastCommand * kFloodFrameText;
    const long long first = streamLength - static_cast<long long>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (first < 0 || text[i] != FloodCharacter(first + static_cast<long long>(i))) {
            return false;
        }
    }
    return true;
}

// `text` without the link's messages ("\r\nUSB ...\r\n"): a frame still on its way when the
// link closed comes after the message.
std::string WithoutLinkMessages(std::string text) {
    for (std::size_t at = text.find("\r\nUSB "); at != std::string::npos;
         at = text.find("\r\nUSB ", at)) {
        const std::size_t end = text.find("\r\n", at + 2);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    return text;
}

// Runs the UI thread's event loop for a while. (A local loop: quitting the application's own
// would close its windows.)
void RunEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void WaitUntil(QApplication& app, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        app.processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("KRDTL_LINK", "sim", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    TimingApplication app(argc, argv);

    ShownTerminal shown;
    UiHandoff& handoff = shown.handoff;
    COmbrixtp2View& view = shown.view;
    TerminalWindow& window = shown.window;
    Tee tee(view);
    long long result = 0;
    {
        COmbrixtp2Doc document(handoff);
        view.SetDocument(&document);
        document.SetView(&tee);
        PaintCounter paints;
        window.viewport()->installEventFilter(&paints);

        document.OnUsbOpen();
        view.OnInitialUpdate();
        tee.model.OnInitialUpdate();
        WaitUntil(app, [&] {
            return view.GetEditCtrl().GetWindowText().find("ready") != std::string::npos;
        });
        if (!document.IsLinkOpen()) {
            std::fprintf(stderr, "the simulated device did not open\n");
            return 2;
        }

        // First the heartbeat alone, the link open and the device silent: the lateness the
        // machine itself causes.
        Heartbeat idle;
        idle.Start();
        RunEventLoopFor(seconds * 1000);
        idle.Stop();

        Heartbeat heartbeat;
        long long framesAsked = kFramesPerCommand;
        document.SendLine("flood " + std::to_string(kFramesPerCommand));
        QTimer topUp;  // asks for more before the device runs out
        QObject::connect(&topUp, &QTimer::timeout, [&] {
            if (tee.floodFrames > framesAsked - kFramesPerCommand / 2) {
                document.SendLine("flood " + std::to_string(kFramesPerCommand));
                framesAsked += kFramesPerCommand;
            }
        });
        topUp.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        heartbeat.Start();
        app.measuring = true;
        const long switchesBefore = InvoluntarySwitches();
        const long long paintsBefore = paints.paints;
        RunEventLoopFor(seconds * 1000);
        heartbeat.Stop();
        app.measuring = false;
        const long switches = InvoluntarySwitches() - switchesBefore;
        topUp.stop();
        const double secondsTaken = elapsed.nsecsElapsed() / 1e9;
        const long long framesReceived = tee.floodFrames;
        const long long bytesReceived = tee.floodBytes;
        const long long redraws = paints.paints - paintsBefore;
        // The flood ends with the link; what the link reports then comes after the flood text.
        document.OnUsbClose();
        WaitUntil(app, [&] {
            return !document.IsReceiverRunning() &&
                   window.ShownText() == view.GetEditCtrl().GetWindowText();
        });

        const std::string& text = view.GetEditCtrl().GetWindowText();
        const bool sameAsModel = text == tee.model.GetEditCtrl().GetWindowText();
        const bool shownAsText = window.ShownText() == text;
        const bool floodTail = IsFloodTail(WithoutLinkMessages(text), tee.floodFrames);
        std::printf("flood for %.1f s into the terminal window (%s%s)\n", secondsTaken,
                    qPrintable(QGuiApplication::platformName()),
                    QAccessible::isActive() ? ", accessibility on" : "");
        std::printf("  frames received:      %lld of %d bytes\n", framesReceived, kFloodFrameText);
        std::printf("  throughput:           %.1f MB/s\n", bytesReceived / secondsTaken / 1e6);
        std::printf("  redraws:              %lld (%.0f per second)\n", redraws,
                    redraws / secondsTaken);
        std::printf("  heartbeat (%d ms):     %zu ticks, worst %.1f ms late, p99 %.1f ms late\n",
                    kHeartbeatMs, heartbeat.lateness.size(), heartbeat.Worst(),
                    heartbeat.Percentile(0.99));
        std::printf("  heartbeat, no flood:  %zu ticks, worst %.1f ms late, p99 %.1f ms late\n",
                    idle.lateness.size(), idle.Worst(), idle.Percentile(0.99));
        std::printf(
            "  UI thread:            longest event %.1f ms (type %d); most processor time for "
            "one event %.2f ms; switched out %ld times\n",
            app.longestMs, static_cast<int>(app.longestType), app.longestCpuMs, switches);
        std::printf("  final text:           %zu bytes; %s the model's; %s; drawn: %s\n",
                    text.size(), sameAsModel ? "identical to" : "DIFFERS from",
                    floodTail ? "the flood's tail" : "NOT the flood's tail",
                    shownAsText ? "the same" : "DIFFERENT");
        std::printf("  target (<= %.0f ms late, identical text): %s\n", kLatenessTargetMs,
                    heartbeat.Worst() <= kLatenessTargetMs && sameAsModel ? "met" : "MISSED");
        result = sameAsModel && shownAsText && floodTail ? 0 : 1;
        view.SetDocument(nullptr);
    }
    return static_cast<int>(result);
}
