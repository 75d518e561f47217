#include "cli/krdtl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/cli_options.h"
#include "cli/device_list.h"
#include "cli/write_all.h"
#include "platform/session_log.h"

namespace {

using Clock = CliLink::Clock;
using std::chrono::milliseconds;

// Progress on a terminal is redrawn at most this often.
constexpr milliseconds kProgressInterval{100};

void Write(int fd, const std::string& text) {
    WriteAll(fd, text);
}

void Complain(int fd, const std::string& text) {
    Write(fd, "krdtl: " + text + "\n");
}

// Whether `path` names a regular file this user may read; the reason when not.
std::optional<std::string> UnreadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        return std::string("not a regular file");
    }
    return std::nullopt;
}

int RunList(CliStreams streams) {
    if (!CanListDevices()) {
        Complain(streams.err, "the link library in use cannot list devices");
        return kKrdtlLinkFailed;
    }
    const auto devices = ListDevices(true);
    if (!devices) {
        Complain(streams.err, "no device: KRDTL_LINK names no link (sim or usb)");
        return kKrdtlLinkFailed;
    }
    std::string lines;
    for (const CxDeviceInfo& device : *devices) {
        lines += ListLine(device) + "\n";
    }
    Write(streams.out, lines);
    return kKrdtlDone;
}

// "bytes, percent, rate" of the file being sent, redrawn on one line of a terminal.
class SendProgress {
  public:
    explicit SendProgress(int fd) : fd_(fd) {}

    // `started`: when the file began to go, for the rate.
    void Show(const std::string& path, std::uint64_t sent, std::uint64_t size,
              Clock::time_point started) {
        const auto now = Clock::now();
        if (path != path_) {
            path_ = path;
            start_ = started;
            shown_ = now - kProgressInterval;  // the first frame is shown at once
        }
        if (now - shown_ < kProgressInterval && sent != size) {
            return;
        }
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        char line[512];
        std::snprintf(
            line, sizeof line, "\r%s: %llu bytes, %3.0f %%, %.1f MB/s\x1b[K", path.c_str(),
            static_cast<unsigned long long>(sent),
            size > 0 ? 100.0 * static_cast<double>(sent) / static_cast<double>(size) : 100.0,
            seconds > 0 ? static_cast<double>(sent) / seconds / 1e6 : 0.0);
        Write(fd_, line);
        drawn_ = true;
    }

    // Clears the progress line for other output; the next frame draws it again.
    void Clear() {
        if (drawn_) {
            Write(fd_, "\r\x1b[K");
            drawn_ = false;
            shown_ = Clock::now() - kProgressInterval;
        }
    }

    void EndLine() {
        if (drawn_) {
            Write(fd_, "\n");
            drawn_ = false;
        }
        path_.clear();
    }

  private:
    int fd_;
    std::string path_;
    Clock::time_point start_;
    Clock::time_point shown_;
    bool drawn_ = false;  // a progress line stands on the terminal
};

// Sends one file through the document's sender while this thread runs the hand-off, so that
// device text keeps flowing; the progress line is redrawn from the sender's counters, at most
// every 100 ms, and once more when the whole file has gone. Returns
// once the sender is idle again or the link is lost (the sender then stops after its frame in
// flight and sends nothing more of the file).
void SendOneFile(CliLink& link, const std::string& path, SendProgress* progress) {
    COmbrixtp2Doc& document = link.Document();
    const auto queued = Clock::now();
    document.QueueTransfer(path, {});
    for (;;) {
        const COmbrixtp2Doc::SendProgress now = document.GetSendProgress();
        if (progress != nullptr && now.active) {
            progress->Show(now.path, now.sent, now.size, now.started);
        }
        // The sender tells of a file's start and end just before it is idle: while no file
        // goes, look again soon instead of at the next redraw.
        const auto next = Clock::now() + (now.active ? kProgressInterval : milliseconds(1));
        if (link.RunUntil([&] { return document.IsSenderIdle(); }, next) || link.LinkLost()) {
            break;
        }
    }
    if (progress != nullptr && link.Status() == kKrdtlDone) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (!error) {
            progress->Show(path, size, size, queued);  // the whole file went: its last line says so
        }
    }
}

int RunSend(const KrdtlOptions& options, CliStreams streams) {
    for (const std::string& path : options.files) {
        if (const auto reason = UnreadableReason(path)) {
            Complain(streams.err, "cannot read " + path + ": " + *reason);
            return kKrdtlFileFailed;
        }
    }
    CliLink link(streams, nullptr, false);
    if (const int opened = link.Open(); opened != kKrdtlDone) {
        return opened;
    }
    SendProgress progress(streams.err);
    const bool showProgress = ::isatty(streams.err) != 0;
    if (showProgress) {
        link.SetBeforeOutput([&progress] { progress.Clear(); });
    }
    link.Document().SetActivityNotice([&link] { link.WakeUp(); });
    for (const std::string& path : options.files) {
        SendOneFile(link, path, showProgress ? &progress : nullptr);
        progress.EndLine();
        if (link.Status() != kKrdtlDone) {
            link.Document().SetActivityNotice({});
            return link.Status();
        }
    }
    link.Document().SetActivityNotice({});
    link.WaitForQuiet(options.quiet);
    return link.Status();
}

int RunReceive(const KrdtlOptions& options, CliStreams streams) {
    CliLink link(streams, nullptr, false);
    link.Document().SetReceivePath(options.files.front());
    if (const int opened = link.Open(); opened != kKrdtlDone) {
        return opened;
    }
    const auto deadline =
        options.timeout ? Clock::now() + *options.timeout : Clock::time_point::max();
    const bool received = link.RunUntil(
        [&] { return link.FilesReceived() > 0 || link.Status() != kKrdtlDone; }, deadline);
    if (link.Status() != kKrdtlDone) {
        return link.Status();
    }
    if (!received) {
        link.Say("no file from the device within the timeout");
        return kKrdtlTimeout;
    }
    return kKrdtlDone;
}

int RunTerm(const KrdtlOptions& options, CliStreams streams) {
    SessionLog log;
    if (options.logPath && !log.Open(*options.logPath, options.logTimestamps)) {
        Complain(streams.err,
                 "cannot open the log " + *options.logPath + ": " + std::strerror(errno));
        return kKrdtlFileFailed;
    }
    CliLink link(streams, &log, ::isatty(streams.in) != 0);
    if (options.receivePath) {
        link.Document().SetReceivePath(*options.receivePath);
    }
    if (const int opened = link.Open(); opened != kKrdtlDone) {
        return opened;
    }
    link.WatchInput([&](std::string line) {
        link.LogSentLine(line);
        link.Document().SendLine(line);
    });
    link.RunUntil([&] { return link.InputEnded(); }, Clock::time_point::max());
    link.WaitForQuiet(options.quiet);
    return link.Status();
}

void ChooseDevice(const KrdtlOptions& options) {
    if (options.link) {
        setenv("KRDTL_LINK", options.link->c_str(), 1);
    }
    if (options.device) {
        setenv("KRDTL_DEVICE", options.device->c_str(), 1);
    }
}

}  // namespace

int RunKrdtl(const std::vector<std::string>& args, CliStreams streams) {
    const KrdtlOptions options = ParseKrdtlCommandLine(args);
    switch (options.action) {
        case KrdtlOptions::Action::Help:
            Write(streams.out, KrdtlUsageText());
            return kKrdtlDone;
        case KrdtlOptions::Action::Version:
            Write(streams.out, KrdtlVersionText());
            return kKrdtlDone;
        case KrdtlOptions::Action::Error:
            Write(streams.err, "krdtl: " + options.error + "\nTry 'krdtl --help'.\n");
            return kKrdtlUsage;
        case KrdtlOptions::Action::Run:
            break;
    }
    ChooseDevice(options);
    switch (options.command) {
        case KrdtlOptions::Command::List:
            return RunList(streams);
        case KrdtlOptions::Command::Send:
            return RunSend(options, streams);
        case KrdtlOptions::Command::Receive:
            return RunReceive(options, streams);
        case KrdtlOptions::Command::Term:
            return RunTerm(options, streams);
    }
    return kKrdtlUsage;
}
