// bench_usb_link [idle-seconds [--idle-only]]: the usb backend on the emulated device (tests/usb),
// measured. Run it under umockdev-wrapper.
//
// 1. Idle: the link open, a receiver looping as the program's does (cxRcv, a 1 ms pause after 0)
//    for idle-seconds (default 30). Prints the CPU time of the process and of the receiver thread
//    as a share of one core, and the receiver's cxRcv calls per second. Under umockdev the device
//    node is always ready for poll(), so libusb's event loop spins for the whole wait of each
//    cxRcv: the CPU figures are umockdev's, not those of a real device, where poll() sleeps until
//    a transfer completes. The calls per second are the backend's own: each is one wait.
// 2. Throughput: a 16 MiB file each way in 4096-byte frames through the five functions, side by
//    side with bulk transfers of the same frames straight through libusb on the same device, in
//    alternating rounds. The emulation dominates both; the ratio shows what the backend adds to
//    libusb (it sends the caller's frame without a copy and copies each received frame once).
#include "CorvexUsb.h"
#include "support/frame_bytes.h"
#include "usb/emulated_usb_device.h"

#include <libusb.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using test_frames::Bytes;

constexpr std::size_t kFileBytes = 16u << 20;
constexpr std::size_t kPayloadBytes = 4092;
constexpr std::uint8_t kInEndpoint = 0x81;
constexpr std::uint8_t kOutEndpoint = 0x02;
constexpr unsigned kTimeoutMilliseconds = 5000;
constexpr int kRounds = 3;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A full data frame of the file each way.
Bytes DataFrame() {
    return test_frames::Frame(test_frames::kFileData, std::string(kPayloadBytes, '\x5A'));
}

bool OpenLink() {
    const Bytes& wake = test_frames::kWakeFrame;
    if (cxInit() == 0 || cxOpen(0) != 0 || cxSend(0, 6, wake.data()) != 6) {
        return false;
    }
    Bytes buffer(CX_MAX_FRAME);
    int result = 0;
    while ((result = cxRcv(0, CX_MAX_FRAME, buffer.data())) == 0) {
    }
    return result > 0;  // the greeting
}

// Receives frames until a text frame has arrived; returns false when the link failed.
bool AwaitText(Bytes& buffer) {
    for (;;) {
        const int result = cxRcv(0, CX_MAX_FRAME, buffer.data());
        if (result < 0) {
            return false;
        }
        if (result >= 4 && buffer[2] == 0 && buffer[3] == 0) {
            return true;
        }
    }
}

void MeasureIdle(int seconds) {
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    double receiverCpu = 0;
    const double processBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::thread receiver([&] {
        const double before = ThreadCpuSeconds();
        Bytes buffer(CX_MAX_FRAME);
        while (!stop.load()) {
            const int result = cxRcv(0, CX_MAX_FRAME, buffer.data());
            ++calls;
            if (result == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        receiverCpu = ThreadCpuSeconds() - before;
    });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    receiver.join();
    const double elapsed = Seconds(Clock::now() - start);
    const double process = ProcessCpuSeconds() - processBefore;
    std::printf("idle, link open, %d s on the emulated device:\n", seconds);
    std::printf("  process CPU        %6.2f %% of one core (libusb and umockdev spinning)\n",
                100 * process / elapsed);
    std::printf("  receiver CPU       %6.2f %% of one core\n", 100 * receiverCpu / elapsed);
    std::printf("  cxRcv calls        %6.1f per second (one wait each)\n", calls / elapsed);
}

void CheckWhole(std::size_t received) {
    if (received != kFileBytes) {
        std::fprintf(stderr, "received %zu bytes instead of %zu\n", received, kFileBytes);
        std::exit(1);
    }
}

// Takes the frames of the file the device sends, each read into `buffer` by `read`, up to its
// last frame; a failed read, or a file that did not come whole, ends the run.
template <typename Read>
void TakeDeviceFile(Bytes& buffer, Read read) {
    std::size_t received = 0;
    for (;;) {
        const int length = read(buffer);
        if (length < 0) {
            std::fprintf(stderr, "receive failed\n");
            std::exit(1);
        }
        if (length >= 4) {
            received += static_cast<std::size_t>(length) - 4;
            if (buffer[2] == 0x80) {
                CheckWhole(received);
                return;
            }
        }
    }
}

double BackendSend() {
    const Bytes frame = DataFrame();
    const Bytes end = test_frames::Frame(test_frames::kFileEnd, "");
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < kFileBytes; sent += kPayloadBytes) {
        if (cxSend(0, static_cast<int>(frame.size()), frame.data()) !=
            static_cast<int>(frame.size())) {
            std::fprintf(stderr, "cxSend failed\n");
            std::exit(1);
        }
    }
    cxSend(0, static_cast<int>(end.size()), end.data());
    Bytes buffer(CX_MAX_FRAME);
    AwaitText(buffer);  // the device's acknowledgement
    return Seconds(Clock::now() - start);
}

double BackendReceive() {
    const Bytes line = test_frames::TextFrame("send " + std::to_string(kFileBytes));
    Bytes buffer(CX_MAX_FRAME);
    const auto start = Clock::now();
    cxSend(0, static_cast<int>(line.size()), line.data());
    AwaitText(buffer);  // "sending N bytes"
    TakeDeviceFile(buffer, [](Bytes& into) { return cxRcv(0, CX_MAX_FRAME, into.data()); });
    return Seconds(Clock::now() - start);
}

// Bulk transfers on a handle of its own, each submitted and waited for as libusb's synchronous
// functions do, with the ZLP flag where a transfer fills its last packet: the same frames as the
// library sends, without the library.
class BareLibusb {
  public:
    BareLibusb() {
        libusb_init(&context_);
        handle_ = libusb_open_device_with_vid_pid(context_, 0x1209, 0x000D);
        if (handle_ == nullptr || libusb_claim_interface(handle_, 0) != 0) {
            std::fprintf(stderr, "bare libusb: cannot open the device\n");
            std::exit(1);
        }
        transfer_ = libusb_alloc_transfer(0);
    }
    ~BareLibusb() {
        libusb_free_transfer(transfer_);
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
        libusb_exit(context_);
    }
    BareLibusb(const BareLibusb&) = delete;
    BareLibusb& operator=(const BareLibusb&) = delete;

    int Out(const Bytes& frame) {
        const bool fillsLastPacket = frame.size() % kMaxPacket == 0;
        return Transfer(kOutEndpoint, const_cast<std::uint8_t*>(frame.data()), frame.size(),
                        fillsLastPacket ? LIBUSB_TRANSFER_ADD_ZERO_PACKET : 0);
    }
    int In(Bytes& buffer) { return Transfer(kInEndpoint, buffer.data(), buffer.size(), 0); }

  private:
    static constexpr std::size_t kMaxPacket = 512;

    static void LIBUSB_CALL OnDone(libusb_transfer* transfer) {
        *static_cast<int*>(transfer->user_data) = 1;
    }

    int Transfer(std::uint8_t endpoint, std::uint8_t* data, std::size_t length,
                 std::uint8_t flags) {
        int completed = 0;
        libusb_fill_bulk_transfer(transfer_, handle_, endpoint, data, static_cast<int>(length),
                                  &BareLibusb::OnDone, &completed, kTimeoutMilliseconds);
        transfer_->flags = flags;
        if (libusb_submit_transfer(transfer_) != 0) {
            return -1;
        }
        while (completed == 0) {
            libusb_handle_events_completed(context_, &completed);
        }
        return transfer_->actual_length;
    }

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    libusb_transfer* transfer_ = nullptr;
};

double BareSend(BareLibusb& bare) {
    const Bytes frame = DataFrame();
    Bytes buffer(CX_MAX_FRAME + 512);
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < kFileBytes; sent += kPayloadBytes) {
        bare.Out(frame);
    }
    bare.Out(test_frames::Frame(test_frames::kFileEnd, ""));
    bare.In(buffer);
    return Seconds(Clock::now() - start);
}

double BareReceive(BareLibusb& bare) {
    const Bytes line = test_frames::TextFrame("send " + std::to_string(kFileBytes));
    Bytes buffer(CX_MAX_FRAME + 512);
    const auto start = Clock::now();
    bare.Out(line);
    bare.In(buffer);
    TakeDeviceFile(buffer, [&bare](Bytes& into) { return bare.In(into); });
    return Seconds(Clock::now() - start);
}

// The shortest times seen, in seconds.
struct Best {
    double send = 1e9;
    double receive = 1e9;

    void Add(double sendSeconds, double receiveSeconds) {
        send = std::min(send, sendSeconds);
        receive = std::min(receive, receiveSeconds);
    }
};

void PrintRow(const char* what, double backend, double bare) {
    const double megabytes = static_cast<double>(kFileBytes) / 1e6;
    std::printf("  %-16s library %7.1f MB/s   bare libusb %7.1f MB/s   ratio %.2f\n", what,
                megabytes / backend, megabytes / bare, backend / bare);
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const bool idleOnly = argc > 2 && std::strcmp(argv[2], "--idle-only") == 0;
    auto& device = usbtest::EmulatedUsbDevice::Instance();
    if (!device.InMockEnvironment()) {
        std::fprintf(stderr, "run bench_usb_link under umockdev-wrapper\n");
        return 2;
    }
    unsetenv("KRDTL_LINK");
    unsetenv("KRDTL_USB_ID");
    device.Plug();
    if (!OpenLink()) {
        std::fprintf(stderr, "cannot open the emulated device\n");
        return 1;
    }
    MeasureIdle(idleSeconds);
    if (idleOnly) {
        cxClose(0);
        return 0;
    }

    // Rounds alternate between the library and bare libusb; the best time of each counts, so
    // that another process's load on the machine weighs on neither side alone.
    Best library;
    Best bare;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0 && !OpenLink()) {
            std::fprintf(stderr, "cannot reopen the emulated device\n");
            return 1;
        }
        library.Add(BackendSend(), BackendReceive());
        cxClose(0);
        BareLibusb handle;
        bare.Add(BareSend(handle), BareReceive(handle));
    }
    std::printf("16 MiB each way in 4096-byte frames on the emulated device, best of %d:\n",
                kRounds);
    PrintRow("host to device", library.send, bare.send);
    PrintRow("device to host", library.receive, bare.receive);
    return 0;
}
