// The fault soak: the real document on the simulated device of the link library, for a bounded
// time (KRDTL_SOAK_SECONDS, 60 by default; KRDTL_SOAK_SEED picks the run), with the UI thread's
// work done by the test thread as the event loop does it: drain the hand-off, and every 200 ms a
// tick that calls OnUsbOpen. Meanwhile, at random: lines, files the device sends, files the host
// sends; and faults: unplugs while idle, while the device sends a file and while the host does
// (UnplugFor, the device's own "unplug" command, UnplugAtHostFrame), short and negative sends,
// negative receives, malformed and oversize frames.
//
// Checked all along: no crash; no hang (a watchdog aborts when the UI loop stalls for 5 s); the
// terminal's messages in an order the link allows (soak_checks.h); every answer of the device,
// among them each "file received: N bytes, CRC-32 X", to a frame it took, in order; every
// receive file a run of pattern prefixes no longer than the files asked for; the link open again
// within a second after the device returns or after any other loss; never two receivers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "CorvexUsb.h"
#include "link/document.h"
#include "model/crc32.h"
#include "sim/sim_control.h"
#include "soak/soak_checks.h"
#include "support/frame_bytes.h"

namespace {

namespace sim = corvexusb::sim;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTickPeriod{200};
constexpr auto kStallLimit = std::chrono::seconds(5);
constexpr auto kLinkBackWithin = std::chrono::seconds(1);
constexpr auto kRequestSettlesWithin = std::chrono::seconds(10);
// Larger files would make the pieces of a receive file ambiguous (soak_checks.h).
constexpr std::uint64_t kLargestDeviceFile = 1000000;
constexpr int kLongestUnplugMs = 300;
constexpr std::uint64_t kFrameData = 4092;  // data bytes of a full file frame
// How long the link stays open before a fault may take it away again.
constexpr milliseconds kOpenBeforeLoss{500};

int SoakSeconds() {
    const char* text = std::getenv("KRDTL_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

std::uint32_t SoakSeed() {
    const char* text = std::getenv("KRDTL_SOAK_SEED");
    return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                           : 20260113u;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Aborts the process when the UI loop has not beaten for kStallLimit, so that a hang ends the
// run with the seed and the activity of the moment instead of waiting for the runner's timeout.
class Watchdog {
  public:
    explicit Watchdog(std::uint32_t seed) : seed_(seed), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Beat(const char* activity) {
        activity_.store(activity);
        lastBeat_.store(Clock::now().time_since_epoch().count());
    }

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stopped_.wait_for(lock, milliseconds(100), [this] { return stop_; })) {
            const Clock::time_point last{Clock::duration(lastBeat_.load())};
            if (Clock::now() - last > kStallLimit) {
                std::fprintf(
                    stderr, "soak: the UI loop stalled for more than %lld s in \"%s\" (seed %u)\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::seconds>(kStallLimit).count()),
                    activity_.load(), seed_);
                std::abort();
            }
        }
    }

    const std::uint32_t seed_;
    std::atomic<const char*> activity_{"start"};
    std::atomic<Clock::rep> lastBeat_{Clock::now().time_since_epoch().count()};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

// The document with a hook in the reading of the file being sent, so that a fault can be armed
// for a given frame of a transfer: the frame of a chunk is sent right after the chunk is read.
class SoakDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;
    std::function<void(std::ptrdiff_t count)> onChunkRead;

    std::ptrdiff_t ReadSendFile(void* buffer, std::size_t count) override {
        const std::ptrdiff_t read = COmbrixtp2Doc::ReadSendFile(buffer, count);
        if (onChunkRead) {
            onChunkRead(read);
        }
        return read;
    }
};

// A file the host sends, with the device's answer to it.
struct HostFile {
    std::uint64_t size = 0;
    std::string path;
    std::string answer;
};

// A "send N" the device took: its size and the receive path chosen just before it.
struct DeviceFileRequest {
    std::uint64_t size = 0;
    std::size_t pathIndex = 0;
};

struct Tally {
    long events = 0;
    long lines = 0;
    long shortSends = 0;
    long negativeSends = 0;
    long negativeReceives = 0;
    long oversizeFrames = 0;
    long malformedFrames = 0;
    long closes = 0;
    long unplugsIdle = 0;
    long unplugsReceiving = 0;
    long unplugsByCommand = 0;
    long unplugsSending = 0;
    long hostFiles = 0;
    long hostFilesWhole = 0;
    long deviceFilesAsked = 0;
    long receiveFilesChecked = 0;
    long deviceFilesWhole = 0;
    long deviceFilesCut = 0;
    std::uint64_t bytesChecked = 0;
    double worstBackAfterUnplugMs = 0;
    double worstBackAfterLossMs = 0;
    long recoveriesAfterUnplug = 0;
};

class FaultSoak : public TerminalOutput {
  public:
    FaultSoak(std::uint32_t seed, std::filesystem::path folder)
        : seed_(seed), random_(seed), folder_(std::move(folder)), watchdog_(seed) {
        document_ = std::make_unique<SoakDocument>(handoff_);
        document_->SetView(this);
        MakeHostFiles();
    }

    void Run(Clock::duration length);
    void Finish();
    void PrintTally(double seconds) const;
    const soak::LinkMessageChecker& Checker() const { return checker_; }
    const Tally& Counts() const { return tally_; }

    // Every append, on the UI thread: checked against what the link may append now.
    void AppendOutput(std::string text) override;

  private:
    using Event = void (FaultSoak::*)();
    // When an event may run; at other times a line is sent instead.
    enum class Needs {
        kNothing,
        kOpenLink,     // a fault that the link reports while it is open
        kSettledLink,  // a fault that loses the link: only once it has been open a while, and
                       // no unplug is under way, so that the link is open most of the time
    };
    struct WeightedEvent {
        int weight;
        Event event;
        Needs needs;
    };

    void MakeHostFiles();
    void Step(Clock::time_point now);
    void Drain();
    void Tick();
    void RunDueActions(Clock::time_point now);
    void CheckLinkRecovery(Clock::time_point now);
    void CheckRequestSettles(Clock::time_point now);
    void RandomEvent();
    Clock::time_point RecoveryStart() const;
    bool UnplugUnderWay() const;
    bool MayRun(Needs needs) const;

    // Events.
    void SendEchoLine();
    void AskDeviceFile();
    void AskDeviceFileOf(std::uint64_t size);
    void SendHostFile();
    void Idle() {}
    void SendShortLine();
    void SendLineNegative();
    void FailReceive();
    void SendHostFileShort() { SendHostFileFailing(false); }
    void SendHostFileNegative() { SendHostFileFailing(true); }
    void QueueOversizeFrame();
    void QueueMalformedFrame();
    void CloseLink();
    void UnplugWhileIdle();
    void UnplugWhileReceiving();
    void UnplugByCommand();
    void UnplugWhileSending();

    // Pieces of events.
    bool SendLine(const std::string& line);
    bool SendLineExpectingAnswer(const std::string& line, const std::string& answer);
    std::string NextLine() { return "line " + std::to_string(++lineNumber_); }
    const HostFile& HostFileOfAtLeast(std::uint64_t size);
    void TransferHostFile(const HostFile& file, bool openFirst);
    void SendHostFileFailing(bool negative);
    void UnplugFor(milliseconds duration);
    void UnplugWithCommand();
    void OnOpened(Clock::time_point now);
    void OnLinkLost(Clock::time_point now);
    void SettleRequest();
    void CheckReceiveFiles(std::size_t throughPathIndex);
    std::string History() const;

    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    std::uint64_t DeviceFileSize();

    const std::uint32_t seed_;
    std::mt19937 random_;
    const std::filesystem::path folder_;
    Watchdog watchdog_;
    UiHandoff handoff_;
    std::unique_ptr<SoakDocument> document_;
    soak::LinkMessageChecker checker_;
    Tally tally_;
    std::deque<std::string> recentAppends_;
    long lineNumber_ = 0;

    std::vector<HostFile> hostFiles_;
    std::vector<std::string> receivePaths_;
    std::size_t firstUncheckedPath_ = 0;
    std::vector<DeviceFileRequest> requests_;
    // The device file under way: its answer to the line sent after it (the file has ended when
    // that comes) and when it was asked for. It ends too with the next open (the old session,
    // and whatever of the file it still held, is gone).
    std::optional<std::string> requestMarker_;
    std::optional<Clock::time_point> requestSince_;

    // Timing of the link.
    Clock::time_point nextTick_ = Clock::now();
    Clock::time_point nextEvent_ = Clock::now();
    Clock::time_point deviceBackAt_ = Clock::time_point::min();  // the device is away until then
    Clock::time_point lostAt_ = Clock::now();                    // the latest close or loss
    Clock::time_point openedAt_ = Clock::now();                  // the latest open
    bool recoveringFromUnplug_ = false;  // an unplug happened; the link is not open again yet
    std::optional<Clock::time_point> deferredUnplugAt_;
    std::optional<Clock::time_point> replugAt_;
};

void FaultSoak::MakeHostFiles() {
    // Sizes around a frame's 4092 data bytes, and a few of many frames.
    for (const std::uint64_t size : {0u, 1u, 4091u, 4092u, 4093u, 12277u, 65536u, 300001u}) {
        const auto path = folder_ / ("host-" + std::to_string(size) + ".bin");
        const auto bytes = soak::PatternBytes(size);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        corvexusb::Crc32 crc;
        crc.Update(bytes);
        char answer[80];
        std::snprintf(answer, sizeof answer, "file received: %llu bytes, CRC-32 %08X\r\n",
                      static_cast<unsigned long long>(size), static_cast<unsigned>(crc.Value()));
        hostFiles_.push_back({size, path.string(), answer});
    }
}

const HostFile& FaultSoak::HostFileOfAtLeast(std::uint64_t size) {
    std::vector<const HostFile*> large;
    for (const auto& file : hostFiles_) {
        if (file.size >= size) {
            large.push_back(&file);
        }
    }
    return *large[static_cast<std::size_t>(Uniform(0, static_cast<int>(large.size()) - 1))];
}

void FaultSoak::AppendOutput(std::string text) {
    recentAppends_.push_back(text);
    if (recentAppends_.size() > 40) {
        recentAppends_.pop_front();
    }
    const auto now = Clock::now();
    switch (checker_.Take(text)) {
        case soak::Seen::kViolation:
            ADD_FAILURE() << checker_.Why() << " (seed " << seed_ << ")\nlatest appends:\n"
                          << History();
            break;
        case soak::Seen::kOpened:
            OnOpened(now);
            break;
        case soak::Seen::kClosed:
        case soak::Seen::kDisconnected:
            OnLinkLost(now);
            break;
        case soak::Seen::kAnswer:
            if (requestMarker_ && text == *requestMarker_) {
                SettleRequest();
                // The file has ended whole; no later data goes to any path chosen so far.
                CheckReceiveFiles(receivePaths_.size());
            }
            break;
        default:
            break;
    }
}

std::string FaultSoak::History() const {
    std::string history;
    for (const auto& text : recentAppends_) {
        history += "  [" + text + "]\n";
    }
    return history;
}

void FaultSoak::OnOpened(Clock::time_point now) {
    if (now < deviceBackAt_ || replugAt_) {
        ADD_FAILURE() << "\"USB Opened\" while the device was away (seed " << seed_ << ")";
    }
    const double sinceBack = Milliseconds(now - RecoveryStart());
    if (recoveringFromUnplug_) {
        recoveringFromUnplug_ = false;
        ++tally_.recoveriesAfterUnplug;
        tally_.worstBackAfterUnplugMs = std::max(tally_.worstBackAfterUnplugMs, sinceBack);
    } else {
        tally_.worstBackAfterLossMs = std::max(tally_.worstBackAfterLossMs, sinceBack);
    }
    openedAt_ = now;
    // A new session: the device forgot what it still held for the old one.
    SettleRequest();
}

void FaultSoak::OnLinkLost(Clock::time_point now) {
    if (!checker_.LinkOpen()) {
        lostAt_ = now;
    }
}

void FaultSoak::SettleRequest() {
    requestMarker_.reset();
    requestSince_.reset();
}

void FaultSoak::Run(Clock::duration length) {
    const auto end = Clock::now() + length;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        Step(now);
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void FaultSoak::Step(Clock::time_point now) {
    watchdog_.Beat("drain");
    Drain();
    if (now >= nextTick_) {
        watchdog_.Beat("tick");
        Tick();
        nextTick_ = std::max(nextTick_ + kTickPeriod, now);
    }
    RunDueActions(now);
    CheckLinkRecovery(now);
    CheckRequestSettles(now);
    if (now >= nextEvent_) {
        RandomEvent();
        nextEvent_ = now + milliseconds(Uniform(2, 25));
    }
}

void FaultSoak::Drain() {
    checker_.SetCaller(soak::Caller::kReceiver);
    handoff_.Drain();
}

void FaultSoak::Tick() {
    checker_.SetCaller(soak::Caller::kTick);
    document_->OnUsbOpen();
}

void FaultSoak::RunDueActions(Clock::time_point now) {
    if (deferredUnplugAt_ && now >= *deferredUnplugAt_) {
        watchdog_.Beat("deferred unplug");
        deferredUnplugAt_.reset();
        if (Uniform(0, 1) == 0) {
            UnplugFor(milliseconds(Uniform(0, kLongestUnplugMs)));
        } else {
            UnplugWithCommand();
        }
    }
    if (replugAt_ && now >= *replugAt_) {
        watchdog_.Beat("replug");
        replugAt_.reset();
        deviceBackAt_ = Clock::now();
        sim::Replug();
    }
}

void FaultSoak::CheckLinkRecovery(Clock::time_point now) {
    if (checker_.LinkOpen() || replugAt_ || now < deviceBackAt_) {
        return;
    }
    const auto since = RecoveryStart();
    if (now - since > kLinkBackWithin) {
        ADD_FAILURE() << "the link was not open again " << Milliseconds(now - since) << " ms after "
                      << (recoveringFromUnplug_ ? "the device returned" : "its loss") << " (seed "
                      << seed_ << ")\nlatest appends:\n"
                      << History();
        lostAt_ = now;  // report it once
    }
}

void FaultSoak::CheckRequestSettles(Clock::time_point now) {
    if (requestSince_ && now - *requestSince_ > kRequestSettlesWithin) {
        ADD_FAILURE()
            << "a file the device was asked for neither ended nor was lost within "
            << std::chrono::duration_cast<std::chrono::seconds>(kRequestSettlesWithin).count()
            << " s (seed " << seed_ << ")";
        SettleRequest();
    }
}

Clock::time_point FaultSoak::RecoveryStart() const {
    // After an unplug, from the device's return, whenever the loss was reported: nothing the
    // soak does meanwhile delays the next open. After any other loss, from its report.
    return recoveringFromUnplug_ ? deviceBackAt_ : lostAt_;
}

bool FaultSoak::UnplugUnderWay() const {
    return recoveringFromUnplug_ || deferredUnplugAt_ || replugAt_ || Clock::now() < deviceBackAt_;
}

bool FaultSoak::MayRun(Needs needs) const {
    switch (needs) {
        case Needs::kNothing:
            return true;
        case Needs::kOpenLink:
            return checker_.LinkOpen();
        case Needs::kSettledLink:
            return checker_.LinkOpen() && Clock::now() - openedAt_ >= kOpenBeforeLoss &&
                   !UnplugUnderWay();
    }
    return false;
}

void FaultSoak::RandomEvent() {
    // clang-format off
    static const WeightedEvent kEvents[] = {
        {30, &FaultSoak::SendEchoLine,         Needs::kNothing},
        {14, &FaultSoak::AskDeviceFile,        Needs::kNothing},
        {10, &FaultSoak::SendHostFile,         Needs::kNothing},
        {10, &FaultSoak::Idle,                 Needs::kNothing},
        {6,  &FaultSoak::SendShortLine,        Needs::kOpenLink},
        {4,  &FaultSoak::SendHostFileShort,    Needs::kOpenLink},
        {4,  &FaultSoak::QueueOversizeFrame,   Needs::kOpenLink},
        {5,  &FaultSoak::QueueMalformedFrame,  Needs::kOpenLink},
        {1,  &FaultSoak::SendLineNegative,     Needs::kSettledLink},
        {1,  &FaultSoak::SendHostFileNegative, Needs::kSettledLink},
        {1,  &FaultSoak::FailReceive,          Needs::kSettledLink},
        {1,  &FaultSoak::CloseLink,            Needs::kSettledLink},
        {1,  &FaultSoak::UnplugWhileIdle,      Needs::kSettledLink},
        {1,  &FaultSoak::UnplugWhileReceiving, Needs::kSettledLink},
        {1,  &FaultSoak::UnplugByCommand,      Needs::kSettledLink},
        {1,  &FaultSoak::UnplugWhileSending,   Needs::kSettledLink},
    };
    // clang-format on
    int total = 0;
    for (const auto& event : kEvents) total += event.weight;
    int pick = Uniform(0, total - 1);
    for (const auto& event : kEvents) {
        if (pick < event.weight) {
            ++tally_.events;
            if (MayRun(event.needs)) {
                (this->*event.event)();
            } else {
                SendEchoLine();
            }
            return;
        }
        pick -= event.weight;
    }
}

bool FaultSoak::SendLine(const std::string& line) {
    checker_.SetCaller(soak::Caller::kSend);
    ++tally_.lines;
    return document_->SendLine(line) == 0;
}

bool FaultSoak::SendLineExpectingAnswer(const std::string& line, const std::string& answer) {
    // The device takes a frame only when the send returns it whole.
    const bool sent = SendLine(line);
    if (sent) {
        checker_.ExpectAnswer(answer);
    }
    return sent;
}

void FaultSoak::SendEchoLine() {
    watchdog_.Beat("line");
    const std::string line = NextLine();
    SendLineExpectingAnswer(line, line + "\r\n");
}

std::uint64_t FaultSoak::DeviceFileSize() {
    switch (Uniform(0, 5)) {
        case 0:
            return static_cast<std::uint64_t>(Uniform(0, 2));
        case 1:
            return 4092u * static_cast<std::uint64_t>(Uniform(1, 3)) + Uniform(0, 2) - 1;
        default:
            return static_cast<std::uint64_t>(Uniform(3, static_cast<int>(kLargestDeviceFile)));
    }
}

void FaultSoak::AskDeviceFile() {
    if (requestSince_) {
        SendEchoLine();  // one file at a time, so that each goes to the path chosen for it
        return;
    }
    AskDeviceFileOf(DeviceFileSize());
}

void FaultSoak::AskDeviceFileOf(std::uint64_t size) {
    watchdog_.Beat("device file");
    const std::size_t pathIndex = receivePaths_.size();
    receivePaths_.push_back(
        (folder_ / ("received-" + std::to_string(pathIndex) + ".bin")).string());
    document_->SetReceivePath(receivePaths_.back());
    const std::string command = "send " + std::to_string(size);
    if (!SendLineExpectingAnswer(command, "sending " + std::to_string(size) + " bytes\r\n")) {
        return;
    }
    ++tally_.deviceFilesAsked;
    requests_.push_back({size, pathIndex});
    requestSince_ = Clock::now();
    // The device answers this line only after the file's last frame.
    const std::string marker = NextLine();
    if (SendLineExpectingAnswer(marker, marker + "\r\n")) {
        requestMarker_ = marker + "\r\n";
    }
}

void FaultSoak::TransferHostFile(const HostFile& file, bool openFirst) {
    // A text first: the device forgets the bytes of a transfer that stopped half-way, so that
    // its next answer counts this file alone.
    SendEchoLine();
    checker_.SetCaller(soak::Caller::kSend);
    const int failuresBefore =
        checker_.Count(soak::Seen::kDisconnected) + checker_.Count(soak::Seen::kSentOnly);
    document_->SetSendPath(file.path);
    if (openFirst) {
        document_->OpenAndTransfer();
    } else {
        document_->OnTransferNow();
    }
    ++tally_.hostFiles;
    if (checker_.Count(soak::Seen::kDisconnected) + checker_.Count(soak::Seen::kSentOnly) ==
        failuresBefore) {
        ++tally_.hostFilesWhole;
        checker_.ExpectAnswer(file.answer);
    }
}

void FaultSoak::SendHostFile() {
    watchdog_.Beat("host file");
    TransferHostFile(HostFileOfAtLeast(0), true);
}

void FaultSoak::SendShortLine() {
    watchdog_.Beat("short line");
    const std::string line = NextLine();
    const int result = Uniform(0, static_cast<int>(line.size()) + 4);  // below the frame length
    sim::FailNextSends(1, result);
    checker_.ArmShortSend(result);
    SendLine(line);
    sim::FailNextSends(0, 0);
    checker_.DisarmShortSend();
    ++tally_.shortSends;
}

void FaultSoak::SendLineNegative() {
    watchdog_.Beat("negative line");
    sim::FailNextSends(1, -Uniform(1, 5));
    SendLine(NextLine());
    sim::FailNextSends(0, 0);
    ++tally_.negativeSends;
}

void FaultSoak::FailReceive() {
    watchdog_.Beat("negative receive");
    sim::FailNextReceive(-Uniform(1, 5));
    ++tally_.negativeReceives;
}

void FaultSoak::SendHostFileFailing(bool negative) {
    watchdog_.Beat("host file, failing");
    const HostFile& file = HostFileOfAtLeast(kFrameData);  // two frames or more
    const int failingChunk = Uniform(1, 5);
    const int negativeResult = -Uniform(1, 5);
    const int shortLimit = Uniform(0, 4095);
    int chunks = 0;
    document_->onChunkRead = [&](std::ptrdiff_t count) {
        if (++chunks != failingChunk || count < 0) {
            return;
        }
        // Short: any count below this frame's length.
        const int result = negative ? negativeResult : shortLimit % (static_cast<int>(count) + 4);
        sim::FailNextSends(1, result);
        if (!negative) {
            checker_.ArmShortSend(result);
        }
    };
    TransferHostFile(file, false);
    document_->onChunkRead = nullptr;
    sim::FailNextSends(0, 0);
    checker_.DisarmShortSend();
    ++(negative ? tally_.negativeSends : tally_.shortSends);
}

void FaultSoak::QueueOversizeFrame() {
    watchdog_.Beat("oversize frame");
    const auto payload = static_cast<std::size_t>(Uniform(4097, 9000)) - 4;
    sim::InjectFrame(
        test_frames::Frame(static_cast<std::uint16_t>(Uniform(0, 1)), std::string(payload, 'A')));
    checker_.QueuedOversizeFrame();
    ++tally_.oversizeFrames;
}

void FaultSoak::QueueMalformedFrame() {
    watchdog_.Beat("malformed frame");
    ++tally_.malformedFrames;
    switch (Uniform(0, 3)) {
        case 0:  // shorter than a header
            sim::InjectFrame(std::vector<std::uint8_t>(static_cast<std::size_t>(Uniform(1, 3)), 7));
            break;
        case 1:  // a data frame whose length field claims more than arrived
            sim::InjectFrame({0x10, 0x00, 0x00, 0x01, 1, 2, 3});
            break;
        case 2:  // a data frame whose length field is below a header
            sim::InjectFrame({0x00, static_cast<std::uint8_t>(Uniform(0, 3)), 0x80, 0x01, 9, 9});
            break;
        default: {  // a text with no NUL: shown up to the bytes received
            std::vector<std::uint8_t> frame(4 + soak::kInjectedFrameText.size());
            frame[1] = static_cast<std::uint8_t>(frame.size());
            std::copy(soak::kInjectedFrameText.begin(), soak::kInjectedFrameText.end(),
                      frame.begin() + 4);
            sim::InjectFrame(std::move(frame));
            checker_.QueuedInjectedText();
            return;
        }
    }
    checker_.QueuedMalformedFrame();
}

void FaultSoak::CloseLink() {
    watchdog_.Beat("close");
    checker_.SetCaller(soak::Caller::kClose);
    document_->OnUsbClose();
    ++tally_.closes;
}

void FaultSoak::UnplugFor(milliseconds duration) {
    const auto start = Clock::now();
    sim::UnplugFor(duration);
    deviceBackAt_ = start + duration;
    recoveringFromUnplug_ = true;
}

void FaultSoak::UnplugWithCommand() {
    const int unplugMs = Uniform(1, kLongestUnplugMs);
    const auto start = Clock::now();
    // The device takes the line and is gone at once; a line it did not take unplugs nothing.
    if (SendLine("unplug " + std::to_string(unplugMs))) {
        deviceBackAt_ = start + milliseconds(unplugMs);
        recoveringFromUnplug_ = true;
    }
}

void FaultSoak::UnplugWhileIdle() {
    watchdog_.Beat("unplug");
    UnplugFor(milliseconds(Uniform(0, kLongestUnplugMs)));
    ++tally_.unplugsIdle;
}

void FaultSoak::UnplugWhileReceiving() {
    if (requestSince_) {
        SendEchoLine();
        return;
    }
    // A file of some hundred frames, which take a few milliseconds; it starts once the UI loop
    // has shown "sending N bytes". Unplug a little later, while the frames come.
    AskDeviceFileOf(static_cast<std::uint64_t>(Uniform(100000, kLargestDeviceFile)));
    if (requestSince_) {
        deferredUnplugAt_ = Clock::now() + milliseconds(Uniform(0, 4));
        ++tally_.unplugsReceiving;
    }
}

void FaultSoak::UnplugByCommand() {
    watchdog_.Beat("unplug command");
    UnplugWithCommand();
    ++tally_.unplugsByCommand;
}

void FaultSoak::UnplugWhileSending() {
    watchdog_.Beat("unplug while sending");
    sim::UnplugAtHostFrame(Uniform(1, 6));
    TransferHostFile(HostFileOfAtLeast(3 * kFrameData), true);  // four frames or more
    if (cxInit() == 0) {
        // Gone at one of the frames, until replugged.
        recoveringFromUnplug_ = true;
        replugAt_ = Clock::now() + milliseconds(Uniform(0, kLongestUnplugMs));
        ++tally_.unplugsSending;
    } else {
        sim::UnplugAtHostFrame(0);  // fewer frames went than armed for
    }
}

void FaultSoak::CheckReceiveFiles(std::size_t throughPathIndex) {
    std::vector<std::uint64_t> sizes;
    for (; firstUncheckedPath_ < throughPathIndex; ++firstUncheckedPath_) {
        const std::string& path = receivePaths_[firstUncheckedPath_];
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            continue;  // no file ever began while this path was the receive path
        }
        const std::vector<std::uint8_t> contents{std::istreambuf_iterator<char>(in), {}};
        sizes.clear();
        for (const auto& request : requests_) {
            if (request.pathIndex >= firstUncheckedPath_) {
                sizes.push_back(request.size);
            }
        }
        const auto report = soak::CheckReceiveFile(contents, sizes);
        EXPECT_EQ(report.violation, "") << path << " (seed " << seed_ << ")";
        ++tally_.receiveFilesChecked;
        tally_.deviceFilesWhole += report.completeFiles;
        tally_.deviceFilesCut += report.cutFiles;
        tally_.bytesChecked += report.bytes;
        if (report.violation.empty()) {
            std::filesystem::remove(path);
        }
    }
    // Requests whose paths are all checked can never matter again.
    std::erase_if(requests_, [this](const DeviceFileRequest& request) {
        return request.pathIndex < firstUncheckedPath_;
    });
}

void FaultSoak::Finish() {
    watchdog_.Beat("shut-down");
    sim::FailNextSends(0, 0);
    sim::UnplugAtHostFrame(0);
    // The document ends the link and joins the receiver; every receive file is closed then.
    document_.reset();
    watchdog_.Beat("last receive files");
    CheckReceiveFiles(receivePaths_.size());
    EXPECT_LE(sim::ReadCounters().maxReceiversInside, 1) << "two receivers at once";
}

void FaultSoak::PrintTally(double seconds) const {
    const auto& c = checker_;
    std::printf(
        "fault soak: seed %u, %.0f s, %ld events\n"
        "  link: %d opens, %d closes, %d losses reported, %ld closes asked for\n"
        "  unplugs: %ld idle, %ld while receiving, %ld by command, %ld while sending; "
        "link open again at most %.0f ms after the device returned (%ld times), at most %.0f ms "
        "after other losses\n"
        "  faults armed: %ld short sends (%d reported), %ld negative sends, %ld negative receives, "
        "%ld oversize frames (%d reported), %ld malformed frames (%d reported)\n"
        "  traffic: %ld lines, %d answers, %d greetings; host files %ld sent, %ld whole; "
        "device files %ld asked for, %ld whole, %ld cut, in %ld receive files, %llu bytes "
        "checked\n",
        seed_, seconds, tally_.events, c.Count(soak::Seen::kOpened), c.Count(soak::Seen::kClosed),
        c.Count(soak::Seen::kDisconnected), tally_.closes, tally_.unplugsIdle,
        tally_.unplugsReceiving, tally_.unplugsByCommand, tally_.unplugsSending,
        tally_.worstBackAfterUnplugMs, tally_.recoveriesAfterUnplug, tally_.worstBackAfterLossMs,
        tally_.shortSends, c.Count(soak::Seen::kSentOnly), tally_.negativeSends,
        tally_.negativeReceives, tally_.oversizeFrames, c.Count(soak::Seen::kTooLong),
        tally_.malformedFrames, c.Count(soak::Seen::kMalformed), tally_.lines,
        c.Count(soak::Seen::kAnswer), c.Count(soak::Seen::kGreeting), tally_.hostFiles,
        tally_.hostFilesWhole, tally_.deviceFilesAsked, tally_.deviceFilesWhole,
        tally_.deviceFilesCut, tally_.receiveFilesChecked,
        static_cast<unsigned long long>(tally_.bytesChecked));
    std::fflush(stdout);
}

TEST(FaultSoak, TheLinkSurvivesRandomFaultsForTheWholeRun) {
    ::setenv("KRDTL_LINK", "sim", 1);
    sim::Reset();
    const std::uint32_t seed = SoakSeed();
    const int seconds = SoakSeconds();
    std::printf("fault soak: seed %u for %d s (KRDTL_SOAK_SEED, KRDTL_SOAK_SECONDS)\n", seed,
                seconds);
    std::fflush(stdout);
    const auto folder =
        std::filesystem::temp_directory_path() / ("krdtl-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    FaultSoak soak(seed, folder);
    const auto start = Clock::now();
    soak.Run(std::chrono::seconds(seconds));
    soak.Finish();
    soak.PrintTally(std::chrono::duration<double>(Clock::now() - start).count());

    // The run did what it is for: the link came and went, and files went both ways whole.
    const auto& tally = soak.Counts();
    EXPECT_GT(soak.Checker().Count(soak::Seen::kOpened), 1);
    EXPECT_GT(tally.recoveriesAfterUnplug, 0);
    EXPECT_GT(tally.deviceFilesWhole, 0);
    EXPECT_GT(soak.Checker().Count(soak::Seen::kAnswer), 0);
    if (!::testing::Test::HasFailure()) {
        std::filesystem::remove_all(folder);
    } else {
        std::printf("fault soak: files kept in %s\n", folder.c_str());
    }
}

}  // namespace
