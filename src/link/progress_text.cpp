/*
 * Builds the progress lines from the counts, paths and elapsed time it is given, keeping no state
 * between calls.
 */
#include "link/progress_text.h"

#include <cstdio>

namespace {

// A path without a slash is its own name. A path ending in a slash gives an empty name.
std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RateText(std::uint64_t bytes, std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // A zero elapsed time shows 0.0 kB/s instead of dividing by zero. For example, 3000000 bytes
    // in 2 s is 1500000 B/s, shown as 1.5 MB/s; 500000 bytes in 1 s shows 500.0 kB/s.
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    char text[32];
    if (rate >= 1e6) {
        std::snprintf(text, sizeof text, "%.1f MB/s", rate / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1f kB/s", rate / 1e3);
    }
    return text;
}

}  // namespace

std::string SendProgressText(const std::string& path, std::uint64_t sent, std::uint64_t size,
                             std::chrono::steady_clock::duration elapsed) {
    // The division rounds down, so 999 of 1000 bytes shows 99%. An empty file shows 100% without
    // dividing.
    const std::uint64_t percent = size == 0 ? 100 : sent * 100 / size;
    return "Sending " + NameOf(path) + ": " + std::to_string(sent) + " of " + std::to_string(size) +
           " bytes (" + std::to_string(percent) + "%, " + RateText(sent, elapsed) + ")";
}

std::string ReceiveProgressText(const std::string& path, std::uint64_t written) {
    return "Receiving " + NameOf(path) + ": " + std::to_string(written) + " bytes";
}

std::string ReceivedText(const std::string& path, std::uint64_t written) {
    return "Received " + std::to_string(written) + " bytes into " + NameOf(path);
}

std::string NoReceiveFileText() {
    return "The device is sending a file: choose where it goes with Transfer > Receive File...";
}
