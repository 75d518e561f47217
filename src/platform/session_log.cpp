/*
 * Buffers terminal output and appends it to a file descriptor, stamping line starts when asked.
 * Write grows the buffer and flushes once it reaches 64 KiB. Flush repeats partial writes until
 * the buffer is out. Any failed write goes through Drop, which closes the descriptor and discards
 * the buffer, so IsOpen turns false and later writes return false.
 */
#include "platform/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

SessionLog::SessionLog() : m_clock([] { return std::chrono::system_clock::now(); }) {}

SessionLog::~SessionLog() {
    Close();
}

bool SessionLog::Open(const std::string& path, bool timestamps) {
    Close();
    // O_APPEND puts every write at the current end of the file; the 0666 mode is reduced by the
    // process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_timestamps = timestamps;
    m_atLineStart = true;
    return true;
}

bool SessionLog::Write(std::string_view text) {
    if (!IsOpen()) {
        return false;
    }
    if (!m_timestamps) {
        m_buffer.append(text);
    } else {
        for (const char c : text) {
            // m_atLineStart carries over between calls, so a line split across two Writes gets one
            // stamp. A stamp waits for the first byte of the next line, so a trailing newline adds
            // none yet.
            if (m_atLineStart) {
                AppendTimestamp();
            }
            m_buffer.push_back(c);
            m_atLineStart = c == '\n';
        }
    }
    // Flush runs only once the buffer reaches the limit.
    return m_buffer.size() < kBufferLimit || Flush();
}

void SessionLog::AppendTimestamp() {
    const auto now = m_clock();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second, written as ".123 " after the seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[40];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    m_buffer.append(stamp, length);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d ", static_cast<int>(millis.count()));
    m_buffer.append(fraction);
}

bool SessionLog::Flush() {
    if (!IsOpen()) {
        return false;
    }
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        // An interrupted write is simply retried.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as a failure too, so the loop cannot spin forever.
        if (written <= 0) {
            Drop();
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    m_buffer.clear();
    return true;
}

bool SessionLog::Close() {
    if (!IsOpen()) {
        return true;
    }
    const bool flushed = Flush();
    if (!flushed) {
        return false;  // already closed
    }
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

void SessionLog::Drop() {
    // errno is restored so the caller sees the write's error, not the close's.
    const int saved = errno;
    ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    errno = saved;
}
