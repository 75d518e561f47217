// The link rows of the performance budget, on the simulated device of the real library:
//   send a 64 MiB file through the sender      vs a bare read(4092) + header + cxSend loop
//   the device sends 64 MiB to the receive file vs a bare cxRcv + write loop of the same frames
//   Enter to echoed answer shown, p99
// (The idle row is the whole program's: bench_idle_program.)
// Each ratio compares the best of seven runs of each side, taken in alternation: a 64 MiB run
// lasts about a tenth of a second, and on a shared virtual machine single runs vary by half.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CorvexUsb.h"
#include "bench_files.h"
#include "link/document.h"
#include "link/frames.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;  // of each side of a ratio; the best of them counts

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The terminal as far as the measurements need it: the text appended so far.
class TextTerminal : public TerminalOutput {
  public:
    void AppendOutput(std::string text) override { text_ += text; }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

// A document on the simulated device with its UI side run by this thread.
struct Session {
    Session() {
        document.SetView(&terminal);
        document.OnUsbOpen();
    }
    // Runs the UI side until `done` holds, looking every `poll`.
    void DrainUntil(const std::function<bool()>& done,
                    std::chrono::microseconds poll = std::chrono::microseconds(50)) {
        while (!done()) {
            handoff.Drain();
            std::this_thread::sleep_for(poll);
        }
        handoff.Drain();
    }
    TextTerminal terminal;
    UiHandoff handoff;
    COmbrixtp2Doc document{handoff};
};

// The baseline of sending: read straight into a frame buffer, add the header, hand it over.
double BareSendLoop(const std::string& path) {
    static LinkFrame frame;
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto start = Clock::now();
    for (;;) {
        const ssize_t count = ::read(fd, frame.payload, FRAME_MAX_PAYLOAD);
        const int length = static_cast<int>(count) + FRAME_HEADER_BYTES;
        const int type = count > 0 ? FRAME_FILE_DATA : FRAME_FILE_END;
        frame.header = {{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)},
                        {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type)}};
        if (cxSend(0, length, &frame) != length || count == 0)
            break;
    }
    const double seconds = Seconds(Clock::now() - start);
    ::close(fd);
    return seconds;
}

// The program's path: queued, sent by the sender thread with its progress counted, the calling
// thread standing in for the UI thread.
double DocumentSend(Session& session, const std::string& path) {
    const auto start = Clock::now();
    session.document.QueueTransfer(path, {});
    session.DrainUntil([&] { return session.document.IsSenderIdle(); },
                       std::chrono::microseconds(200));
    return Seconds(Clock::now() - start);
}

bool IsComplete(const std::string& path, std::size_t size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != size) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

double DocumentReceive(Session& session, const std::string& path, std::size_t size) {
    std::filesystem::remove(path);
    session.document.SetReceivePath(path);
    const auto start = Clock::now();
    session.document.SendLine("send " + std::to_string(size));
    session.DrainUntil([&] { return IsComplete(path, size); }, std::chrono::microseconds(200));
    return Seconds(Clock::now() - start);
}

// The baseline of receiving: the same device frames taken with cxRcv and written with write(2).
double BareReceiveLoop(const std::string& path, std::size_t size) {
    static LinkFrame frame;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int length = BuildTextFrame("send " + std::to_string(size));
    const auto start = Clock::now();
    cxSend(0, length, &g_txFrame);
    for (;;) {
        const int received = cxRcv(0, FRAME_MAX_BYTES, &frame);
        if (received < FRAME_HEADER_BYTES || IsTextFrame(FrameType(frame)))
            continue;
        const int payload = FrameLength(frame) - FRAME_HEADER_BYTES;
        if (::write(fd, frame.payload, static_cast<std::size_t>(payload)) != payload)
            break;
        if (IsLastFileFrame(FrameType(frame)))
            break;
    }
    ::close(fd);
    return Seconds(Clock::now() - start);
}

void OpenBareLink() {
    cxInit();
    cxOpen(0);
    const int length = BuildTextFrame("\n");
    cxSend(0, length, &g_txFrame);
    static LinkFrame frame;
    while (cxRcv(0, FRAME_MAX_BYTES, &frame) > 0) {
    }
}

struct Row {
    std::string what;
    std::string measured;
    std::string target;
    bool met;
};

std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

Row SendRow(std::size_t size) {
    const std::string path = TempPath("send.bin");
    WriteTestFile(path, size);
    double ours = 1e9;
    double bare = 1e9;
    {
        Session session;
        for (int run = 0; run < kRuns; ++run) {
            ours = std::min(ours, DocumentSend(session, path));
            session.handoff.Drain();
            bare = std::min(bare, BareSendLoop(path));
            session.handoff.Drain();
        }
    }
    std::filesystem::remove(path);
    const double ratio = ours / bare;
    return {"send " + std::to_string(size >> 20) + " MiB file to the sim, progress on",
            Format("%.3f x (%.0f vs %.0f MB/s)", ratio, size / ours / 1e6, size / bare / 1e6),
            "<= 1.10 x bare loop", ratio <= 1.10};
}

Row ReceiveRow(std::size_t size) {
    const std::string ourPath = TempPath("received.bin");
    const std::string barePath = TempPath("bare-received.bin");
    double ours = 1e9;
    double bare = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        {
            Session session;
            session.DrainUntil(
                [&] { return session.terminal.Text().find("ready") != std::string::npos; });
            ours = std::min(ours, DocumentReceive(session, ourPath, size));
        }
        cxClose(0);
        OpenBareLink();
        bare = std::min(bare, BareReceiveLoop(barePath, size));
        cxClose(0);
    }
    std::filesystem::remove(ourPath);
    std::filesystem::remove(barePath);
    const double ratio = ours / bare;
    const double megabytesPerSecond = size / ours / 1e6;
    return {"device sends " + std::to_string(size >> 20) + " MiB to the receive file",
            Format("%.0f MB/s, %.3f x bare loop (%.0f MB/s)", megabytesPerSecond, ratio,
                   size / bare / 1e6),
            ">= 80 MB/s, <= 1.10 x bare loop", megabytesPerSecond >= 80 && ratio <= 1.10};
}

Row EchoRow(int samples) {
    Session session;
    session.DrainUntil([&] { return session.terminal.Text().find("ready") != std::string::npos; });
    std::vector<double> latencies;
    for (int i = 0; i < samples; ++i) {
        const std::string line = "ping " + std::to_string(i);
        const std::size_t before = session.terminal.Text().size();
        const auto start = Clock::now();
        session.document.SendLine(line);
        session.DrainUntil(
            [&] { return session.terminal.Text().find(line, before) != std::string::npos; });
        latencies.push_back(Seconds(Clock::now() - start) * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies[latencies.size() * 99 / 100];
    return {"Enter to echoed answer shown (sim)",
            Format("p99 %.3f ms, median %.3f ms", p99, latencies[latencies.size() / 2]),
            "p99 <= 5 ms", p99 <= 5};
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    ::setenv("KRDTL_LINK", "sim", 1);
    const std::size_t size = quick ? (16u << 20) : (64u << 20);

    const std::vector<Row> rows = {SendRow(size), ReceiveRow(size), EchoRow(quick ? 200 : 1000)};
    std::printf("%-44s | %-46s | %-32s | %s\n", "what", "measured", "target", "met");
    for (const auto& row : rows) {
        std::printf("%-44s | %-46s | %-32s | %s\n", row.what.c_str(), row.measured.c_str(),
                    row.target.c_str(), row.met ? "yes" : "NO");
    }
    return 0;
}
