// The krdtl row of the performance budget: `krdtl --link sim send --quiet 0 FILE` of a 64 MiB
// file, start to exit, against the bare program doing the same from start to exit: open the link
// (init, open, the wake frame), then read(4092) + header + cxSend until the end frame. Both run
// as processes on the simulated device; the ratio compares the best of nine runs of each,
// taken in alternation.
//
//   bench_cli_send [--quick]     prints "what | measured | target | met" and the row
//   bench_cli_send --bare FILE   the bare program itself

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CorvexUsb.h"
#include "bench_files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 9;
constexpr int kFrameBytes = 4096;
constexpr int kPayloadBytes = 4092;

int BareSend(const char* path) {
    static std::uint8_t frame[kFrameBytes];
    if (cxInit() == 0 || cxOpen(0) != 0) {
        return 1;
    }
    const std::uint8_t wake[] = {0x00, 0x06, 0x00, 0x00, '\n', 0x00};
    cxSend(0, sizeof wake, wake);
    const int fd = ::open(path, O_RDONLY);
    for (;;) {
        const ssize_t count = ::read(fd, frame + 4, kPayloadBytes);
        const int length = static_cast<int>(count) + 4;
        const int type = count > 0 ? 0x0001 : 0x8001;
        frame[0] = static_cast<std::uint8_t>(length >> 8);
        frame[1] = static_cast<std::uint8_t>(length);
        frame[2] = static_cast<std::uint8_t>(type >> 8);
        frame[3] = static_cast<std::uint8_t>(type);
        if (cxSend(0, length, frame) != length || count <= 0) {
            break;
        }
    }
    ::close(fd);
    cxClose(0);
    return 0;
}

// The time a run took: from the spawn to the exit, and the processor time of the process.
struct Timing {
    double elapsed = -1;  // negative when the run failed
    double processor = 0;
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs `argv` with stdout and stderr to /dev/null.
Timing TimedRun(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    int status = -1;
    rusage usage{};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        ::wait4(pid, &status, 0, &usage);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return {status == 0 ? seconds : -1, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0) {
        return BareSend(argv[2]);
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::size_t size = std::size_t{quick ? 16u : 64u} << 20;
    setenv("KRDTL_LINK", "sim", 1);
    unsetenv("KRDTL_DEVICE");
    const std::string path = TempPath("cli-send.bin");
    WriteTestFile(path, size);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    Timing ours{1e9, 1e9};
    Timing bare{1e9, 1e9};
    bool failed = false;
    for (int run = 0; run < kRuns; ++run) {
        const Timing krdtl = TimedRun({KRDTL_PROGRAM, "send", "--quiet", "0", path});
        const Timing loop = TimedRun({self, "--bare", path});
        failed = failed || krdtl.elapsed < 0 || loop.elapsed < 0;
        ours = {std::min(ours.elapsed, krdtl.elapsed), std::min(ours.processor, krdtl.processor)};
        bare = {std::min(bare.elapsed, loop.elapsed), std::min(bare.processor, loop.processor)};
    }
    std::filesystem::remove(path);
    const double ratio = ours.elapsed / bare.elapsed;
    std::printf("what | measured | target | met\n");
    if (failed) {
        std::printf("krdtl send of %zu MiB to the sim | a run failed | <= 1.10 x bare loop | NO\n",
                    size >> 20);
        return 1;
    }
    // The processor times are shown too: on a loaded machine the elapsed times mostly measure
    // the wait for a processor.
    std::printf(
        "krdtl send of %zu MiB to the sim | %.3f x start to exit (%.3f s vs %.3f s); processor "
        "time %.3f x (%.3f s vs %.3f s) | <= 1.10 x bare read-and-send program | %s\n",
        size >> 20, ratio, ours.elapsed, bare.elapsed, ours.processor / bare.processor,
        ours.processor, bare.processor, ratio <= 1.10 ? "yes" : "NO");
    return 0;
}
