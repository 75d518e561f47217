// bench_idle_program [--quick]: the budget's idle row. Starts the program as a user would on the
// simulated device (offscreen, with a settings folder of its own), lets its start settle, then
// counts over all its threads for 30 s (5 s with --quick): the context switches, each a wake-up,
// per second, and the CPU time as a share of one core (both from /proc, per thread). Then the
// same with the link library whose receive wait ends every 80 ms, as earlier versions waited,
// so that the row shows what waiting on events saves on the same machine in the same run.
// Prints the row as bench_link_budget prints its own: "what | measured | target | met".
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace {

constexpr double kCpuBudgetPercent = 0.05;
constexpr double kWakeupBudgetPerSecond = 6;
constexpr auto kSettle = std::chrono::seconds(3);  // start-up done, Qt's helper threads idle

using Clock = std::chrono::steady_clock;

struct ThreadUsage {
    unsigned long long cpuNanoseconds = 0;
    unsigned long long switches = 0;
};

// What each thread of process `pid` has used so far, by thread id.
std::map<std::string, ThreadUsage> ReadThreads(pid_t pid) {
    std::map<std::string, ThreadUsage> threads;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        ThreadUsage usage;
        std::ifstream(task.path() / "schedstat") >> usage.cpuNanoseconds;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                usage.switches += std::stoull(line.substr(line.find(':') + 1));
            }
        }
        threads[task.path().filename().string()] = usage;
    }
    return threads;
}

struct Idle {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

// The program, started in a folder of its own and ended with SIGTERM as a user's session would.
class Program {
  public:
    explicit Program(const char* libraryDir) {
        pid_ = ::fork();
        if (pid_ == 0) {
            Exec(libraryDir);
        }
    }
    ~Program() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }

  private:
    [[noreturn]] void Exec(const char* libraryDir) const {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("KRDTL_LINK", "sim", 1);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            ::setenv(name, home_.Path().c_str(), 1);
        }
        if (libraryDir != nullptr) {
            ::setenv("LD_LIBRARY_PATH", libraryDir, 1);
        }
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            ::_exit(127);
        }
        ::execl(KRDTL_PROGRAM, KRDTL_PROGRAM, "--link", "sim", static_cast<char*>(nullptr));
        ::_exit(127);
    }

    TempFolder home_;
    pid_t pid_ = -1;
};

// The program's idle use over `seconds`, counted for the threads that lived through it all.
std::optional<Idle> MeasureIdle(const char* libraryDir, int seconds) {
    const Program program(libraryDir);
    std::this_thread::sleep_for(kSettle);
    const auto before = ReadThreads(program.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = ReadThreads(program.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (before.empty() || after.empty()) {
        return std::nullopt;  // it did not start, or ended early
    }
    unsigned long long cpu = 0;
    unsigned long long switches = 0;
    for (const auto& [thread, usage] : after) {
        if (const auto earlier = before.find(thread); earlier != before.end()) {
            cpu += usage.cpuNanoseconds - earlier->second.cpuNanoseconds;
            switches += usage.switches - earlier->second.switches;
        }
    }
    return Idle{100.0 * static_cast<double>(cpu) / 1e9 / wall,
                static_cast<double>(switches) / wall};
}

std::string Describe(const std::optional<Idle>& idle) {
    if (!idle) {
        return "the program did not run";
    }
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %% of a core, %.1f wake-ups/s", idle->cpuPercent,
                  idle->wakeupsPerSecond);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int seconds = quick ? 5 : 30;
    const auto now = MeasureIdle(nullptr, seconds);
    const auto periodic = MeasureIdle(KRDTL_PERIODIC_WAIT_DIR, seconds);
    const bool met = now && now->cpuPercent <= kCpuBudgetPercent &&
                     now->wakeupsPerSecond <= kWakeupBudgetPerSecond;
    std::printf("what | measured | target | met\n");
    std::printf(
        "idle, link open, no traffic, %d s, the whole program | %s (80 ms receive wait: "
        "%s) | <= %.2f %%, <= %.0f wake-ups/s | %s\n",
        seconds, Describe(now).c_str(), Describe(periodic).c_str(), kCpuBudgetPercent,
        kWakeupBudgetPerSecond, met ? "yes" : "NO");
    return 0;
}
