#pragma once
// The term command's session log: everything the session shows, appended to a file as it comes.
//
// Device text, each line sent (with the CR LF the terminal would show after it) and the link's
// messages are written in the order they come, unbounded, straight to the file (nothing is held
// back in a buffer). With time stamps, each line of the log begins with the local time in ISO
// 8601 with milliseconds and a blank.

#include <string>
#include <string_view>

class SessionLog {
  public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Opens `path` for appending (created when missing). Returns false, with errno set, when it
    // cannot be opened.
    bool Open(const std::string& path, bool timestamps);

    // Appends `text`. Returns false when writing failed; the log is closed then and later
    // appends do nothing. Without an open log it does nothing and returns true.
    bool Append(std::string_view text);

  private:
    std::string Stamp() const;

    int fd_ = -1;
    bool timestamps_ = false;
    bool atLineStart_ = true;
};
