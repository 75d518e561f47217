// The receiver's handling of one frame: ReceiveOnce against a link that always has the prepared
// frame ready. Text goes to a terminal that drops it (appending is measured on its own in
// micro_terminal.cpp); the benchmark's thread is the UI thread, so the hand-off runs each append
// at once instead of waiting for a drain.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "link/document.h"
#include "link/frames.h"
#include "micro_link_standin.h"
#include "support/frame_bytes.h"

namespace {

class DroppingTerminal : public TerminalOutput {
  public:
    void AppendOutput(std::string text) override { benchmark::DoNotOptimize(text.data()); }
};

struct Receiver {
    Receiver() { document.SetView(&terminal); }
    DroppingTerminal terminal;
    UiHandoff handoff;
    COmbrixtp2Doc document{handoff};
};

void BM_ReceiveTextFrame(benchmark::State& state) {
    const auto frame =
        test_frames::TextFrame(std::string(static_cast<std::size_t>(state.range(0)), 'x'));
    micro_link::PrepareFrame(frame, static_cast<int>(frame.size()));
    Receiver receiver;
    for (auto _ : state) {
        receiver.document.ReceiveOnce();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceiveTextFrame)->Arg(80)->Arg(FRAME_MAX_TEXT);

// Full data frames into a receive file; every 256th frame is the file's last, so the file is
// closed, and the next frame opens (and empties) it again: a 1 MiB file over and over.
void BM_ReceiveDataFrame(benchmark::State& state) {
    constexpr int kFramesPerFile = 256;
    // A path of this process alone: a file another run holds locked would refuse every frame.
    const auto path = std::filesystem::temp_directory_path() /
                      ("krdtl-bench-micro-" + std::to_string(::getpid()) + ".bin");
    auto& frame = micro_link::PrepareFrame(
        test_frames::Frame(FRAME_FILE_DATA, std::string(FRAME_MAX_PAYLOAD, '\x5a')),
        FRAME_MAX_BYTES);
    Receiver receiver;
    receiver.document.SetReceivePath(path.string());
    int frameOfFile = 0;
    for (auto _ : state) {
        frame[2] = ++frameOfFile == kFramesPerFile ? 0x80 : 0x00;  // FRAME_FILE_END on the last
        if (frameOfFile == kFramesPerFile) {
            frameOfFile = 0;
        }
        receiver.document.ReceiveOnce();
    }
    state.SetBytesProcessed(state.iterations() * FRAME_MAX_PAYLOAD);
    receiver.document.CloseReceivedFile();
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReceiveDataFrame);

// A result above the frame capacity: reported, the frame's contents ignored.
void BM_ReceiveOversize(benchmark::State& state) {
    micro_link::PrepareFrame(std::vector<std::uint8_t>(FRAME_MAX_BYTES, 0), FRAME_MAX_BYTES + 1);
    Receiver receiver;
    for (auto _ : state) {
        receiver.document.ReceiveOnce();
    }
}
BENCHMARK(BM_ReceiveOversize);

}  // namespace
