#pragma once
// The document's link side driven from a shell: the thread that makes a CliLink is its UI thread.
// It runs the hand-off whenever it waits, so the receiver's output reaches the streams at once;
// device text goes to the output stream byte for byte, the link's messages to the error stream,
// one line each, and both to the session log when there is one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "link/document.h"
#include "link/terminal_output.h"
#include "platform/session_log.h"
#include "platform/ui_handoff.h"

// A pipe that wakes the UI thread from other threads: a byte written to it makes its read end
// readable. The write end never blocks.
class WakePipe {
  public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Any thread. Marks the pipe woken and makes its read end readable.
    void Wake();
    // UI thread. Whether it was woken since the last call; empties the pipe if so.
    bool TakeWake();
    int ReadEnd() const { return m_read; }

  private:
    int m_read = -1;
    int m_write = -1;
    std::atomic<bool> m_bWoken{false};  // spares the per-frame check a system call
};

// The document as krdtl runs it: its receiver's pauses end at once when the program ends, since
// no later open attempt needs them, and a shell waits for every process that ends.
class CliDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;

    // Any thread. Ends the pause under way and every later one.
    void EndPauses();

  protected:
    void Pause(std::chrono::milliseconds duration) override;

  private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bEnding = false;
};

// The file descriptors a command works on.
struct CliStreams {
    int in = 0;
    int out = 1;
    int err = 2;
};

class CliLink : private TerminalOutput {
  public:
    using Clock = std::chrono::steady_clock;

    // `log` may be null; it must outlive the link. With `showRoutine` the opening and closing of
    // the link are said too (an interactive session), otherwise only what went wrong.
    CliLink(CliStreams streams, SessionLog* log, bool showRoutine);
    ~CliLink() override;
    CliLink(const CliLink&) = delete;
    CliLink& operator=(const CliLink&) = delete;

    COmbrixtp2Doc& Document() { return m_document; }

    // Opens the link, retrying for a moment a device that may still be settling. Returns
    // kKrdtlDone, or kKrdtlLinkFailed with the reason on the error stream.
    int Open();

    // Waits, running the hand-off and feeding input lines, until `done` holds, the deadline
    // passes or the link is lost. Returns whether `done` held.
    bool RunUntil(const std::function<bool()>& done, Clock::time_point deadline);

    // Waits until the device has sent nothing for `quiet`, counted from now at the earliest.
    void WaitForQuiet(std::chrono::milliseconds quiet);

    // Reads the input stream while waiting and hands each line to `onLine`, without its line
    // feed; a last line without one is handed over at the end of the input.
    void WatchInput(std::function<void(std::string)> onLine) { m_onLine = std::move(onLine); }
    bool InputEnded() const { return m_bInputEnded; }

    // Called before device text or a message is written, e.g. to clear a progress line.
    void SetBeforeOutput(std::function<void()> before) { m_beforeOutput = std::move(before); }

    // Runs what the receiver has queued for this thread, without waiting.
    void RunHandoff();
    // Any thread: ends the wait of RunUntil or WaitForQuiet, which then look again.
    void WakeUp() { m_wake.Wake(); }

    // Files the device has sent whose last frame has been handled.
    int FilesReceived() const { return m_filesReceived.load(); }

    // What went wrong so far, as an exit status: the link lost beats a file that failed.
    int Status() const;
    bool LinkLost() const { return m_bLinkLost; }

    // Writes one line on the error stream: "krdtl: " and `text`.
    void Say(const std::string& text);

    // Adds a line sent to the device to the session log, as the terminal would show it.
    void LogSentLine(std::string_view line);

  private:
    void AppendOutput(std::string text) override;
    void AppendLinkMessage(std::string message) override;
    void Pump(Clock::duration timeout);
    void TakeInput();
    void Log(std::string_view text);
    std::string WhyNotOpened();

    CliStreams m_streams;
    SessionLog* m_log;
    bool m_bShowRoutine;
    std::function<void(std::string)> m_onLine;
    std::function<void()> m_beforeOutput;
    std::string m_pendingInput;
    bool m_bInputEnded = false;
    bool m_bLinkLost = false;
    bool m_bFileFailed = false;
    bool m_bAccessDenied = false;
    bool m_bClosing = false;
    Clock::time_point m_lastDeviceOutput = Clock::time_point::min();
    std::atomic<int> m_filesReceived{0};
    WakePipe m_wake;  // outlives the receiver, which may still use it while the document ends
    UiHandoff m_handoff;
    CliDocument m_document{m_handoff};
};
