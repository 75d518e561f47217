#pragma once
// The one way in which the link reaches the terminal: appending output at its end.

#include <string>

class TerminalOutput {
  public:
    virtual ~TerminalOutput() = default;

    // Appends `text` at the end of the terminal, trimming its oldest text when the limit would
    // be passed. Runs on the UI thread only; callers on other threads go through the hand-off.
    virtual void AppendOutput(std::string text) = 0;

    // Appends one of the link's own messages (each beginning and ending with CR LF). Runs on the
    // UI thread only. The terminal shows messages among the device's text; an output that keeps
    // the two apart (the command-line program) overrides it.
    virtual void AppendLinkMessage(std::string message) { AppendOutput(std::move(message)); }
};
