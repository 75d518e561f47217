#pragma once
// The session log: everything the terminal is given, appended to a file as it comes, with no
// limit but the disk's. Optionally each line starts with the local time it began at, ISO 8601
// with milliseconds and a blank ("2026-12-12T23:10:00.123 ").
//
// Writes are buffered; Flush writes the buffer out (its owner calls it at least once a second),
// and Close flushes before it closes. One thread uses it (the UI thread).

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class SessionLog {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    SessionLog();
    ~SessionLog();  // Close()

    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Tests stand a fixed clock in for the system's.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Opens `path` for appending (created when missing), closing any log open before. Returns
    // false (errno set) when it cannot be opened; nothing is open then.
    bool Open(const std::string& path, bool timestamps);

    // Appends `text`, a time stamp before the first byte of each line when asked for. Returns
    // false when a write failed: the log is closed then and what was buffered is lost.
    bool Write(std::string_view text);

    // Writes out what is buffered. Returns false when that failed; the log is closed then.
    bool Flush();

    // Flushes and closes. Returns false when the flush or the close failed. Nothing happens
    // when no log is open.
    bool Close();

    bool IsOpen() const { return m_fd >= 0; }
    // Whether Write took bytes that Flush has not written out yet.
    bool HasUnwritten() const { return !m_buffer.empty(); }
    const std::string& Path() const { return m_path; }

  private:
    void AppendTimestamp();
    void Drop();

    static constexpr std::size_t kBufferLimit = 64 * 1024;

    int m_fd = -1;
    std::string m_path;
    bool m_timestamps = false;
    bool m_atLineStart = true;
    std::string m_buffer;
    Clock m_clock;
};
