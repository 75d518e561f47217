/*
 * Appends the session's text to a file through one descriptor, optionally putting a local time
 * stamp at the start of each line. Open sets the descriptor and resets the line-start state.
 * Append builds the output, carrying across calls whether the next byte begins a line, and closes
 * the log at the first failed write. Stamp formats the prefix.
 */
#include "cli/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "cli/write_all.h"

SessionLog::~SessionLog() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SessionLog::Open(const std::string& path, bool timestamps) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    timestamps_ = timestamps;
    atLineStart_ = true;
    return fd_ >= 0;
}

bool SessionLog::Append(std::string_view text) {
    if (fd_ < 0) {
        return true;
    }
    std::string out;
    if (!timestamps_) {
        out = text;
    } else {
        // One stamp per call, so every line begun within the same Append carries the same time.
        const std::string stamp = Stamp();
        for (const char c : text) {
            if (atLineStart_) {
                out += stamp;
            }
            out += c;
            // Kept between calls, so a line split over two appends gets one stamp: "ab" then
            // "c\nd" stamps before "a" and "d" only.
            atLineStart_ = c == '\n';
        }
    }
    if (!WriteAll(fd_, out)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

std::string SessionLog::Stamp() const {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is 0 to 999, so %03d below turns 7 into ".007 ".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[48];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d ", static_cast<int>(millis.count()));
    return text;
}
