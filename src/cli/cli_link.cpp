#include "cli/cli_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "cli/cli_options.h"
#include "cli/device_list.h"
#include "cli/write_all.h"

namespace {

using std::chrono::milliseconds;

// How long an open is retried while the chosen device is there and nothing says why it failed:
// a device that has just arrived may still be getting its permissions from udev.
constexpr milliseconds kSettleTime{3000};
constexpr milliseconds kOpenRetry{100};
// Waits are cut into steps no longer than this, so that nothing can be missed for long.
constexpr milliseconds kLongestPoll{1000};
constexpr std::size_t kInputChunk = 4096;
// How often the end of the receiver is looked for while the program ends.
constexpr milliseconds kEndStep{1};

// A message without the CR LF around it.
std::string_view Trimmed(std::string_view message) {
    const auto first = message.find_first_not_of("\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return message.substr(first, message.find_last_not_of("\r\n") - first + 1);
}

bool IsMessage(std::string_view message, const char* known) {
    return Trimmed(message) == Trimmed(known);
}

bool StartsLike(std::string_view message, const char* format) {
    const std::string_view known = Trimmed(format);
    return Trimmed(message).starts_with(known.substr(0, known.find('%')));
}

}  // namespace

WakePipe::WakePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::abort();  // without it nothing could ever wake the program
    }
    read_ = ends[0];
    write_ = ends[1];
}

WakePipe::~WakePipe() {
    ::close(read_);
    ::close(write_);
}

void WakePipe::Wake() {
    woken_.store(true);
    const char byte = 1;
    // A full pipe wakes the reader all the same.
    [[maybe_unused]] const ssize_t written = ::write(write_, &byte, 1);
}

bool WakePipe::TakeWake() {
    if (!woken_.exchange(false)) {
        return false;
    }
    char bytes[64];
    while (::read(read_, bytes, sizeof bytes) > 0) {
    }
    return true;
}

void CliDocument::EndPauses() {
    std::lock_guard lock(mutex_);
    ending_ = true;
    ended_.notify_all();
}

void CliDocument::Pause(milliseconds duration) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, duration, [this] { return ending_; });
}

CliLink::CliLink(CliStreams streams, SessionLog* log, bool showRoutine)
    : streams_(streams), log_(log), showRoutine_(showRoutine) {
    handoff_.SetWakeUp([this] { wake_.Wake(); });
    document_.SetView(this);
    document_.SetReceivedFileEnded([this] {
        ++filesReceived_;
        wake_.Wake();
    });
}

CliLink::~CliLink() {
    // The receiver ends here, while the document is whole: once its destructor runs, a pause
    // of the receiver would no longer reach this document's own. What the receiver still
    // reports of the close is not the user's news.
    closing_ = true;
    onLine_ = nullptr;
    document_.EndPauses();
    document_.OnUsbClose();
    while (document_.IsReceiverRunning()) {
        RunHandoff();
        Pump(kEndStep);
    }
    handoff_.SetWakeUp({});
}

int CliLink::Open() {
    const auto deadline = Clock::now() + kSettleTime;
    for (;;) {
        document_.OnUsbOpen();
        RunHandoff();
        if (document_.IsLinkOpen()) {
            return kKrdtlDone;
        }
        if (const std::string reason = WhyNotOpened(); !reason.empty()) {
            Say(reason);
            return kKrdtlLinkFailed;
        }
        if (Clock::now() >= deadline) {
            Say("the device could not be opened");
            return kKrdtlLinkFailed;
        }
        Pump(kOpenRetry);
    }
}

// Empty while the chosen device is there and may be opened: the open may just need a moment.
std::string CliLink::WhyNotOpened() {
    if (!CanListDevices()) {
        return "";
    }
    const auto devices = ListDevices(true);
    if (!devices) {
        return "no device: KRDTL_LINK names no link (sim or usb)";
    }
    const auto chosen = std::find_if(devices->begin(), devices->end(),
                                     [](const CxDeviceInfo& device) { return device.chosen; });
    if (chosen == devices->end()) {
        const char* choice = std::getenv("KRDTL_DEVICE");
        if (choice != nullptr && *choice != '\0') {
            return std::string("no device '") + choice + "' attached (see krdtl list)";
        }
        return "no KRD-TL device attached";
    }
    if (chosen->access != 0) {
        return std::string("device ") + chosen->id + ": " + AccessText(*chosen);
    }
    return accessDenied_ ? std::string("device ") + chosen->id + ": access denied" : "";
}

bool CliLink::RunUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        RunHandoff();
        if (done()) {
            return true;
        }
        const auto now = Clock::now();
        if (linkLost_ || now >= deadline) {
            return false;
        }
        Pump(deadline - now);
    }
}

void CliLink::WaitForQuiet(milliseconds quiet) {
    const auto start = Clock::now();
    for (;;) {
        RunHandoff();
        const auto until = std::max(lastDeviceOutput_, start) + quiet;
        const auto now = Clock::now();
        if (linkLost_ || now >= until) {
            return;
        }
        Pump(until - now);
    }
}

void CliLink::RunHandoff() {
    // Every task queued wakes the pipe after it was queued, so one that is not yet drained
    // always leaves the pipe woken.
    if (wake_.TakeWake()) {
        handoff_.Drain();
    }
}

int CliLink::Status() const {
    if (linkLost_) {
        return kKrdtlLinkFailed;
    }
    return fileFailed_ ? kKrdtlFileFailed : kKrdtlDone;
}

void CliLink::Say(const std::string& text) {
    if (beforeOutput_) {
        beforeOutput_();
    }
    WriteAll(streams_.err, "krdtl: " + text + "\n");
}

void CliLink::LogSentLine(std::string_view line) {
    Log(std::string(line) + "\r\n");
}

void CliLink::AppendOutput(std::string text) {
    if (closing_) {
        return;
    }
    if (beforeOutput_) {
        beforeOutput_();
    }
    WriteAll(streams_.out, text);
    Log(text);
    lastDeviceOutput_ = Clock::now();
}

void CliLink::AppendLinkMessage(std::string message) {
    if (closing_) {
        return;
    }
    Log(message);
    const bool routine = IsMessage(message, COmbrixtp2Doc::kMsgOpened) ||
                         IsMessage(message, COmbrixtp2Doc::kMsgClosed);
    if (IsMessage(message, COmbrixtp2Doc::kMsgDisconnected) ||
        StartsLike(message, COmbrixtp2Doc::kMsgSentOnly)) {
        linkLost_ = true;
    } else if (IsMessage(message, COmbrixtp2Doc::kMsgTransferFailed) ||
               IsMessage(message, COmbrixtp2Doc::kMsgFileOpenFailed) ||
               IsMessage(message, COmbrixtp2Doc::kMsgFileWriteFailed)) {
        fileFailed_ = true;
    } else if (IsMessage(message, COmbrixtp2Doc::kMsgAccessDenied)) {
        accessDenied_ = true;
    }
    if (!routine || showRoutine_) {
        Say(std::string(Trimmed(message)));
    }
}

// Each piece goes out to the file at once: a script may read the log while the session runs.
void CliLink::Log(std::string_view text) {
    if (log_ == nullptr || !log_->IsOpen()) {
        return;
    }
    if (!log_->Write(text) || !log_->Flush()) {
        fileFailed_ = true;
        Say("the session log could not be written; logging stopped");
    }
}

void CliLink::Pump(Clock::duration timeout) {
    const bool watchInput = onLine_ && !inputEnded_;
    pollfd fds[2] = {{wake_.ReadEnd(), POLLIN, 0}, {streams_.in, POLLIN, 0}};
    const auto wait =
        std::chrono::ceil<milliseconds>(std::min<Clock::duration>(timeout, kLongestPoll));
    if (::poll(fds, watchInput ? 2 : 1, static_cast<int>(wait.count())) <= 0) {
        return;
    }
    if (watchInput && fds[1].revents != 0) {
        TakeInput();
    }
}

void CliLink::TakeInput() {
    char chunk[kInputChunk];
    const ssize_t count = ::read(streams_.in, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        inputEnded_ = true;
        if (!pendingInput_.empty()) {
            onLine_(std::exchange(pendingInput_, {}));
        }
        return;
    }
    pendingInput_.append(chunk, static_cast<std::size_t>(count));
    for (auto end = pendingInput_.find('\n'); end != std::string::npos;
         end = pendingInput_.find('\n')) {
        std::string line = pendingInput_.substr(0, end);
        pendingInput_.erase(0, end + 1);
        onLine_(std::move(line));
    }
}
