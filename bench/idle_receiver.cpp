// Idle receiver cost: open the simulated link, take the greeting, then run the receiver's loop
// (cxRcv; a 1 ms pause whenever it returns 0) with no traffic for the given number of seconds.
// Prints the process's CPU time as a share of one core, and its wake-ups per second counted as
// loop iterations and as voluntary context switches. Budget: <= 0.5 % and <= 60 wake-ups/s.
#include "CorvexUsb.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr double kDefaultSeconds = 30.0;
constexpr double kCpuBudgetPercent = 0.5;
constexpr double kWakeupBudgetPerSecond = 60.0;

using Clock = std::chrono::steady_clock;

struct Usage {
    double cpuSeconds;
    long voluntarySwitches;
    long involuntarySwitches;
};

Usage ReadUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw};
}

// Init, open, the wake frame, and the greeting drained; false when any step fails.
bool OpenSimLink() {
    setenv("KRDTL_LINK", "sim", 1);
    if (cxInit() == 0 || cxOpen(0) != 0) {
        return false;
    }
    const unsigned char wake[] = {0x00, 0x06, 0x00, 0x00, 0x0A, 0x00};
    if (cxSend(0, sizeof wake, wake) != sizeof wake) {
        return false;
    }
    unsigned char frame[CX_MAX_FRAME];
    int result = 0;
    while ((result = cxRcv(0, CX_MAX_FRAME, frame)) == 0) {
    }
    return result > 0;
}

const char* Verdict(bool withinBudget) {
    return withinBudget ? "within budget" : "OVER BUDGET";
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds > 0]\n", argv[0]);
        return 2;
    }
    if (!OpenSimLink()) {
        std::fprintf(stderr, "could not open the simulated link\n");
        return 1;
    }

    unsigned char frame[CX_MAX_FRAME];
    long iterations = 0;
    long frames = 0;
    const Usage before = ReadUsage();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const int result = cxRcv(0, CX_MAX_FRAME, frame);
        ++iterations;
        if (result < 0) {
            std::fprintf(stderr, "link lost during the measurement (%d)\n", result);
            return 1;
        }
        if (result == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            ++frames;
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const Usage after = ReadUsage();
    cxClose(0);

    const double cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
    const double iterationsPerSecond = iterations / wall;
    const double voluntaryPerSecond = (after.voluntarySwitches - before.voluntarySwitches) / wall;
    const double involuntaryPerSecond =
        (after.involuntarySwitches - before.involuntarySwitches) / wall;
    std::printf("idle receiver on the simulated link, %.1f s, %ld frames received\n", wall, frames);
    std::printf("  CPU                        %8.3f %% of one core   (budget %.1f %%: %s)\n",
                cpuPercent, kCpuBudgetPercent, Verdict(cpuPercent <= kCpuBudgetPercent));
    std::printf("  loop iterations            %8.1f /s             (budget %.0f/s: %s)\n",
                iterationsPerSecond, kWakeupBudgetPerSecond,
                Verdict(iterationsPerSecond <= kWakeupBudgetPerSecond));
    std::printf("  voluntary context switches %8.1f /s             (budget %.0f/s: %s)\n",
                voluntaryPerSecond, kWakeupBudgetPerSecond,
                Verdict(voluntaryPerSecond <= kWakeupBudgetPerSecond));
    std::printf("  involuntary switches       %8.1f /s\n", involuntaryPerSecond);
    return 0;
}
