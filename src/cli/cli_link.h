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
    int ReadEnd() const { return read_; }

  private:
    int read_ = -1;
    int write_ = -1;
    std::atomic<bool> woken_{false};  // spares the per-frame check a system call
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
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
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

    COmbrixtp2Doc& Document() { return document_; }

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
    void WatchInput(std::function<void(std::string)> onLine) { onLine_ = std::move(onLine); }
    bool InputEnded() const { return inputEnded_; }

    // Called before device text or a message is written, e.g. to clear a progress line.
    void SetBeforeOutput(std::function<void()> before) { beforeOutput_ = std::move(before); }

    // Runs what the receiver has queued for this thread, without waiting.
    void RunHandoff();
    // Any thread: ends the wait of RunUntil or WaitForQuiet, which then look again.
    void WakeUp() { wake_.Wake(); }

    // Files the device has sent whose last frame has been handled.
    int FilesReceived() const { return filesReceived_.load(); }

    // What went wrong so far, as an exit status: the link lost beats a file that failed.
    int Status() const;
    bool LinkLost() const { return linkLost_; }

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

    CliStreams streams_;
    SessionLog* log_;
    bool showRoutine_;
    std::function<void(std::string)> onLine_;
    std::function<void()> beforeOutput_;
    std::string pendingInput_;
    bool inputEnded_ = false;
    bool linkLost_ = false;
    bool fileFailed_ = false;
    bool accessDenied_ = false;
    bool closing_ = false;
    Clock::time_point lastDeviceOutput_ = Clock::time_point::min();
    std::atomic<int> filesReceived_{0};
    WakePipe wake_;  // outlives the receiver, which may still use it while the document ends
    UiHandoff handoff_;
    CliDocument document_{handoff_};
};
