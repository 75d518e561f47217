// A file sent to the simulated device, paced as a high-speed device (KRDTL_SIM_RATE=high), from
// the terminal window drawn offscreen. A 10 ms timer on the UI thread shows whether the window
// stays responsive while the sender thread sends; the same timer beforehand, without a
// transfer, shows what the machine itself allows. The same file sent by the document alone,
// without a window, is the throughput to match.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "heartbeat.h"
#include "link/document.h"
#include "platform/qt/qt_ui_handoff_driver.h"
#include "shown_terminal.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"

namespace {

constexpr double kLatenessAllowanceMs = 20;
constexpr double kThroughputShare = 0.95;

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The document alone, the calling thread draining its hand-off: the send without a window.
double SendWithoutWindow(const std::string& path) {
    UiHandoff handoff;
    COmbrixtp2Doc document(handoff);
    document.OnUsbOpen();
    const auto start = std::chrono::steady_clock::now();
    document.QueueTransfer(path, {});
    while (!document.IsSenderIdle()) {
        handoff.Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void RunEventLoopUntil(QApplication& app, const std::function<bool()>& done) {
    while (!done()) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("KRDTL_LINK", "sim", 0);
    setenv("KRDTL_SIM_RATE", "high", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::size_t mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("krdtl-bench-transfer-" + std::to_string(::getpid()) + ".bin"))
                                 .string();
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> block(1 << 20, 'z');
        for (std::size_t i = 0; i < mebibytes; ++i) file.write(block.data(), block.size());
    }
    const double size = static_cast<double>(mebibytes << 20);
    const double bare = SendWithoutWindow(path);

    QApplication app(argc, argv);
    ShownTerminal shown;
    UiHandoff& handoff = shown.handoff;
    COmbrixtp2View& view = shown.view;
    double ours = 0;
    Heartbeat idle;
    Heartbeat during;
    {
        COmbrixtp2Doc document(handoff);
        view.SetDocument(&document);
        view.OnInitialUpdate();
        document.OnUsbOpen();

        idle.Start();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(bare * 1000), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
        idle.Stop();

        during.Start();
        const auto start = std::chrono::steady_clock::now();
        view.OnDrop(DropData{std::vector<std::string>{path}}, DROPEFFECT_COPY);
        RunEventLoopUntil(app, [&] { return document.IsSenderIdle(); });
        ours = Seconds(std::chrono::steady_clock::now() - start);
        during.Stop();
        view.SetDocument(nullptr);
    }
    std::filesystem::remove(path);

    const double share = bare / ours;
    const bool met =
        during.Worst() <= idle.Worst() + kLatenessAllowanceMs && share >= kThroughputShare;
    std::printf("%zu MiB sent to the simulated device at the high-speed rate\n", mebibytes);
    std::printf("  heartbeat (%d ms), sending:  worst %.1f ms late\n", kHeartbeatMs,
                during.Worst());
    std::printf("  heartbeat, no transfer:    worst %.1f ms late\n", idle.Worst());
    std::printf(
        "  throughput:                %.1f MB/s with the window, %.1f MB/s without "
        "(%.3f x)\n",
        size / ours / 1e6, size / bare / 1e6, share);
    std::printf("  target (<= baseline + %.0f ms late, >= %.2f x throughput): %s\n",
                kLatenessAllowanceMs, kThroughputShare, met ? "met" : "MISSED");
    return 0;
}
