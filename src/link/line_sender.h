#pragma once
// The one way in which the terminal's line input reaches the link: sending a typed line.

#include <string>

class LineSender {
  public:
    virtual ~LineSender() = default;

    // Sends `line` to the device as one text frame. Returns 0 when it was sent whole, -1
    // otherwise; every failure has been reported in the terminal by then (through its
    // AppendOutput), so callers need not examine the result. Runs on the UI thread.
    virtual int SendLine(const std::string& line) = 0;
};
