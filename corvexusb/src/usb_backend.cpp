// The "usb" backend: a KRD-TL device on USB, through libusb.
//
// The device is the first one whose vendor and product id are those of usb_device_id.h and whose
// active configuration has a vendor-specific interface (class 0xFF) with a bulk IN and a bulk OUT
// endpoint; with KRDTL_DEVICE, the first such one whose bus and port path or serial number it is.
// One frame is one bulk transfer each way; a transfer whose size is a multiple of the endpoint's
// packet size is ended by a zero-length packet, so that the other side sees its end (libusb's
// LIBUSB_TRANSFER_ADD_ZERO_PACKET, which usbfs has carried out since Linux 2.6.31). An IN transfer
// of 4096 bytes plus one packet is kept outstanding while the link is open, so that a transfer
// longer than a frame shows as one, and Receive waits for it.
//
// Threads. All state is guarded by mutex_. A thread that waits for a transfer (Send, Receive)
// handles libusb's events without the mutex and counts meanwhile as a user of the handle. Close
// marks the link closing, cancels the transfers in flight, waits until no user is left and no
// transfer is in flight, and only then releases the interface and closes the handle: no libusb
// call ever runs on a handle that is being closed. Transfer callbacks take no lock (they record
// the outcome and set an atomic flag), so a thread holding the mutex may call into libusb, which
// takes its own event lock, without a deadlock.
#include "backend.h"
#include "usb_device_id.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace corvexusb {
namespace {

using Clock = std::chrono::steady_clock;

// How long one OUT transfer may take before libusb gives it up; what the device took of it by
// then is reported as a short send.
constexpr unsigned kSendTimeoutMilliseconds = 1000;

// How long a sender, or a close waiting for the IN transfer, lets libusb wait for events in one
// go; the thread looks at the link's state in between. (Receive waits for its whole bound in one
// go: every change of the link that concerns it ends its transfer, which wakes it.)
constexpr std::chrono::milliseconds kEventWaitStep{100};

// udev sets a new device's permissions shortly after the device appears; until then an open
// fails for lack of permission although the user will be allowed in a moment.
constexpr std::chrono::seconds kPermissionGrace{2};

// IN transfers that fail while the device is still present are retried this many times in a row
// before the link is given up, so that a device that only fails cannot keep the receiver busy.
constexpr int kMaxFailedReceivesInARow = 3;

constexpr std::uint8_t kVendorSpecificClass = 0xFF;
constexpr std::uint16_t kMaxPacketSizeMask = 0x07FF;

// The vendor-specific interface of the device and its two bulk endpoints.
struct VendorInterface {
    int number = 0;
    std::uint8_t inEndpoint = 0;
    std::uint8_t outEndpoint = 0;
    int inMaxPacket = 0;
    int outMaxPacket = 0;
};

// One asynchronous transfer, reused for every submission, and what its callback reported.
class Flight {
  public:
    Flight() : transfer_(libusb_alloc_transfer(0)) {}
    ~Flight() { libusb_free_transfer(transfer_); }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    libusb_transfer* transfer() const { return transfer_; }

    // Fills the transfer for a submission; the callback then reports to this flight.
    void Fill(libusb_device_handle* handle, std::uint8_t endpoint, std::span<std::uint8_t> buffer,
              unsigned timeoutMilliseconds, std::uint8_t flags) {
        libusb_fill_bulk_transfer(transfer_, handle, endpoint, buffer.data(),
                                  static_cast<int>(buffer.size()), &Flight::OnDone, this,
                                  timeoutMilliseconds);
        transfer_->flags = flags;
    }

    // Submits the filled transfer. Returns libusb's result; in flight only when it is 0.
    int Submit() {
        completed_ = 0;
        inFlight_.store(true, std::memory_order_release);
        const int result = libusb_submit_transfer(transfer_);
        if (result != 0) {
            inFlight_.store(false, std::memory_order_release);
        }
        return result;
    }

    // Asks libusb to end the transfer soon; its callback still comes and ends the flight.
    void Cancel() {
        if (InFlight()) {
            libusb_cancel_transfer(transfer_);
        }
    }

    bool InFlight() const { return inFlight_.load(std::memory_order_acquire); }

    // The outcome of the last transfer; read only once it is no longer in flight.
    libusb_transfer_status status() const { return status_; }
    int actualLength() const { return actualLength_; }

    // For libusb_handle_events_timeout_completed: set by the callback.
    int* completedFlag() { return &completed_; }

  private:
    static void LIBUSB_CALL OnDone(libusb_transfer* transfer) {
        auto* flight = static_cast<Flight*>(transfer->user_data);
        flight->status_ = transfer->status;
        flight->actualLength_ = transfer->actual_length;
        flight->completed_ = 1;
        flight->inFlight_.store(false, std::memory_order_release);
    }

    libusb_transfer* transfer_;
    std::atomic<bool> inFlight_{false};
    int completed_ = 0;
    libusb_transfer_status status_ = LIBUSB_TRANSFER_COMPLETED;
    int actualLength_ = 0;
};

// The devices of a libusb context at one moment, released when it goes.
class DeviceList {
  public:
    explicit DeviceList(libusb_context* context) {
        const ssize_t count = libusb_get_device_list(context, &devices_);
        count_ = count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    ~DeviceList() {
        if (devices_ != nullptr) {
            libusb_free_device_list(devices_, 1);
        }
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    std::span<libusb_device* const> All() const { return {devices_, count_}; }
    bool Contains(const libusb_device* device) const {
        return std::find(All().begin(), All().end(), device) != All().end();
    }

  private:
    libusb_device** devices_ = nullptr;
    std::size_t count_ = 0;
};

bool HasIds(libusb_device* device, UsbDeviceId id) {
    libusb_device_descriptor descriptor{};
    return libusb_get_device_descriptor(device, &descriptor) == 0 &&
           descriptor.idVendor == id.vendor && descriptor.idProduct == id.product;
}

std::optional<VendorInterface> VendorInterfaceOf(const libusb_interface_descriptor& interface) {
    if (interface.bInterfaceClass != kVendorSpecificClass) {
        return std::nullopt;
    }
    VendorInterface found{.number = interface.bInterfaceNumber};
    for (const auto& endpoint : std::span(interface.endpoint, interface.bNumEndpoints)) {
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) {
            continue;
        }
        const int maxPacket = endpoint.wMaxPacketSize & kMaxPacketSizeMask;
        if ((endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
            found.inEndpoint = endpoint.bEndpointAddress;
            found.inMaxPacket = maxPacket;
        } else {
            found.outEndpoint = endpoint.bEndpointAddress;
            found.outMaxPacket = maxPacket;
        }
    }
    if (found.inMaxPacket == 0 || found.outMaxPacket == 0) {
        return std::nullopt;
    }
    return found;
}

// The first vendor-specific interface with a bulk endpoint each way in the device's active
// configuration (read from the descriptors the system keeps: the device need not be open).
std::optional<VendorInterface> FindVendorInterface(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) {
        return std::nullopt;
    }
    std::optional<VendorInterface> found;
    for (const auto& interface : std::span(config->interface, config->bNumInterfaces)) {
        if (interface.num_altsetting > 0 && !found) {
            found = VendorInterfaceOf(interface.altsetting[0]);
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// The device's place on the bus as the kernel names it in sysfs: the bus number, a dash, and the
// port numbers from the root hub down, joined by dots ("1-1.4"). It stays the same while the
// device stays plugged into the same port.
std::string BusPortPath(libusb_device* device) {
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i) {
        path += (i == 0 ? '-' : '.');
        path += std::to_string(ports[i]);
    }
    return path;
}

// A string the kernel read from the device when it arrived ("serial", "product"), as sysfs keeps
// it for every user; empty when the device has none.
std::string SysfsString(const std::string& busPortPath, const char* attribute) {
    std::ifstream file("/sys/bus/usb/devices/" + busPortPath + "/" + attribute);
    std::string value;
    std::getline(file, value);
    return value;
}

// KRDTL_DEVICE's choice: empty takes any device, otherwise its path or its serial number.
bool IsChosen(libusb_device* device, const std::string& choice) {
    if (choice.empty()) {
        return true;
    }
    const std::string path = BusPortPath(device);
    return choice == path || choice == SysfsString(path, "serial");
}

std::string NodePath(libusb_device* device) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return node;
}

// Whether this user may open the device and claim `interface` now: 0, CX_OPEN_ACCESS_DENIED,
// CX_DEVICE_BUSY or CX_OPEN_FAILED. What it claims it releases at once.
int ProbeAccess(libusb_device* device, int interface) {
    libusb_device_handle* handle = nullptr;
    if (const int opened = libusb_open(device, &handle); opened != 0) {
        return opened == LIBUSB_ERROR_ACCESS ? CX_OPEN_ACCESS_DENIED : CX_OPEN_FAILED;
    }
    const int claimed = libusb_claim_interface(handle, interface);
    if (claimed == 0) {
        libusb_release_interface(handle, interface);
    }
    libusb_close(handle);
    if (claimed == LIBUSB_ERROR_BUSY) {
        return CX_DEVICE_BUSY;
    }
    return claimed == 0 ? 0 : CX_OPEN_FAILED;
}

// When each device with the wanted ids was first seen, by bus and address, for as long as it
// stays in the device list: a device that left and came back is new again.
class Arrivals {
  public:
    void Update(const DeviceList& devices, UsbDeviceId id, Clock::time_point now) {
        std::map<Key, Clock::time_point> present;
        for (libusb_device* device : devices.All()) {
            if (HasIds(device, id)) {
                const auto seen = firstSeen_.find(KeyOf(device));
                present.emplace(KeyOf(device), seen != firstSeen_.end() ? seen->second : now);
            }
        }
        firstSeen_ = std::move(present);
    }

    // How long `device` has been present; zero for a device not seen before.
    Clock::duration Age(libusb_device* device, Clock::time_point now) const {
        const auto seen = firstSeen_.find(KeyOf(device));
        return seen != firstSeen_.end() ? now - seen->second : Clock::duration::zero();
    }

  private:
    using Key = std::pair<std::uint8_t, std::uint8_t>;
    static Key KeyOf(libusb_device* device) {
        return {libusb_get_bus_number(device), libusb_get_device_address(device)};
    }

    std::map<Key, Clock::time_point> firstSeen_;
};

timeval ToTimeval(Clock::duration duration) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::max(duration, Clock::duration::zero()));
    return timeval{.tv_sec = static_cast<time_t>(micros.count() / 1000000),
                   .tv_usec = static_cast<suseconds_t>(micros.count() % 1000000)};
}

class UsbBackend final : public LinkBackend {
  public:
    bool Init() override;
    int Open() override;
    int Send(const std::uint8_t* frame, int length) override;
    int Receive(std::uint8_t* buffer, int capacity) override;
    void Close() override;
    int List(CxDeviceInfo* devices, int capacity, bool probe) override;

  private:
    // A device with the wanted ids and its vendor interface.
    struct Candidate {
        libusb_device* device = nullptr;
        VendorInterface interface;
    };

    // Counts a thread as a user of the handle while it waits for a transfer; made and destroyed
    // with the mutex held.
    class HandleUser {
      public:
        explicit HandleUser(UsbBackend& backend) : backend_(backend) { ++backend_.users_; }
        ~HandleUser() {
            --backend_.users_;
            backend_.stateChanged_.notify_all();
        }
        HandleUser(const HandleUser&) = delete;
        HandleUser& operator=(const HandleUser&) = delete;

      private:
        UsbBackend& backend_;
    };

    bool UsableLocked() const { return handle_ != nullptr && !closing_ && !lost_; }
    std::optional<Candidate> FindDeviceLocked(const DeviceList& devices) const;
    int OpenCandidateLocked(std::unique_lock<std::mutex>& lock, const Candidate& candidate);
    void CloseLocked(std::unique_lock<std::mutex>& lock);
    void HandleEventsUnlocked(std::unique_lock<std::mutex>& lock, int* completed,
                              Clock::duration wait);
    int TakeInboundLocked(std::uint8_t* buffer, int capacity);
    int DeliverLocked(std::uint8_t* buffer, int capacity, int length);
    int DeliverOverflowLocked(std::uint8_t* buffer, int capacity, int length);
    int RetryOrLoseLocked();
    bool SubmitInLocked();
    bool DevicePresentLocked() const;
    void LoseLocked();

    std::mutex mutex_;
    std::condition_variable stateChanged_;  // users_ or closing_ changed
    libusb_context* context_ = nullptr;     // made by the first Init, kept for the process
    std::optional<UsbDeviceId> wanted_;     // as the latest Init read it
    std::string choice_;                    // KRDTL_DEVICE as the latest Init read it
    Arrivals arrivals_;

    // The open link; handle_ is null while closed.
    libusb_device* device_ = nullptr;  // referenced while open
    libusb_device_handle* handle_ = nullptr;
    VendorInterface interface_;
    std::vector<std::uint8_t> inBuffer_;  // 4096 bytes and one packet
    Flight in_;
    Flight out_;
    std::uint64_t session_ = 0;  // changes at every open and close
    int users_ = 0;              // threads waiting for a transfer without the mutex
    bool closing_ = false;
    bool lost_ = false;            // the device is gone or failing: only Close helps
    bool discardingTail_ = false;  // the rest of an oversize transfer is still coming in
    int failedReceivesInARow_ = 0;
};

bool UsbBackend::Init() {
    std::lock_guard lock(mutex_);
    wanted_ = UsbDeviceIdFromEnvironment();
    choice_ = DeviceChoiceFromEnvironment();
    if (context_ == nullptr && libusb_init(&context_) != 0) {
        context_ = nullptr;
        return false;
    }
    if (handle_ != nullptr) {
        return true;
    }
    if (!wanted_) {
        return false;
    }
    const DeviceList devices(context_);
    arrivals_.Update(devices, *wanted_, Clock::now());
    return FindDeviceLocked(devices).has_value();
}

int UsbBackend::Open() {
    std::unique_lock lock(mutex_);
    CloseLocked(lock);
    if (context_ == nullptr || !wanted_) {
        return CX_OPEN_FAILED;
    }
    const DeviceList devices(context_);
    const auto now = Clock::now();
    arrivals_.Update(devices, *wanted_, now);
    const auto candidate = FindDeviceLocked(devices);
    if (!candidate) {
        return CX_OPEN_FAILED;
    }
    const int opened = OpenCandidateLocked(lock, *candidate);
    if (opened == LIBUSB_ERROR_ACCESS) {
        return arrivals_.Age(candidate->device, now) < kPermissionGrace ? CX_OPEN_FAILED
                                                                        : CX_OPEN_ACCESS_DENIED;
    }
    return opened == 0 ? 0 : CX_OPEN_FAILED;
}

std::optional<UsbBackend::Candidate> UsbBackend::FindDeviceLocked(const DeviceList& devices) const {
    for (libusb_device* device : devices.All()) {
        if (!HasIds(device, *wanted_) || !IsChosen(device, choice_)) {
            continue;
        }
        if (const auto interface = FindVendorInterface(device)) {
            return Candidate{device, *interface};
        }
    }
    return std::nullopt;
}

// Opens the device, claims its interface and puts the first IN transfer in flight. Returns 0 or
// the libusb error that stopped it; the link is closed then.
int UsbBackend::OpenCandidateLocked(std::unique_lock<std::mutex>& lock,
                                    const Candidate& candidate) {
    libusb_device_handle* handle = nullptr;
    if (const int opened = libusb_open(candidate.device, &handle); opened != 0) {
        return opened;
    }
    if (const int claimed = libusb_claim_interface(handle, candidate.interface.number);
        claimed != 0) {
        libusb_close(handle);
        return claimed;
    }
    handle_ = handle;
    device_ = libusb_ref_device(candidate.device);
    interface_ = candidate.interface;
    inBuffer_.assign(CX_MAX_FRAME + interface_.inMaxPacket, 0);
    ++session_;
    lost_ = false;
    discardingTail_ = false;
    failedReceivesInARow_ = 0;
    if (!SubmitInLocked()) {
        CloseLocked(lock);
        return LIBUSB_ERROR_IO;
    }
    return 0;
}

int UsbBackend::Send(const std::uint8_t* frame, int length) {
    std::unique_lock lock(mutex_);
    if (!UsableLocked()) {
        return kLinkLost;
    }
    // libusb only reads an OUT transfer's buffer, and only until its callback, which comes
    // before Send returns: the caller's frame is sent without a copy.
    const bool fillsLastPacket = length % interface_.outMaxPacket == 0;
    out_.Fill(handle_, interface_.outEndpoint,
              std::span(const_cast<std::uint8_t*>(frame), static_cast<std::size_t>(length)),
              kSendTimeoutMilliseconds, fillsLastPacket ? LIBUSB_TRANSFER_ADD_ZERO_PACKET : 0);
    if (const int submitted = out_.Submit(); submitted != 0) {
        if (submitted == LIBUSB_ERROR_NO_DEVICE || !DevicePresentLocked()) {
            LoseLocked();
            return kLinkLost;
        }
        return 0;
    }
    {
        // Waits for the callback even when the link is closed meanwhile: Close cancels the
        // transfer, so it comes back soon.
        const HandleUser user(*this);
        while (out_.InFlight()) {
            HandleEventsUnlocked(lock, out_.completedFlag(), kEventWaitStep);
        }
    }
    switch (out_.status()) {
        case LIBUSB_TRANSFER_COMPLETED:
        case LIBUSB_TRANSFER_TIMED_OUT:
            return out_.actualLength();
        case LIBUSB_TRANSFER_CANCELLED:
            return kLinkLost;  // closed, or lost by the receiver, while sending
        case LIBUSB_TRANSFER_NO_DEVICE:
            LoseLocked();
            return kLinkLost;
        default:
            // An I/O error: an unplug only when the device has left the list.
            if (!DevicePresentLocked()) {
                LoseLocked();
                return kLinkLost;
            }
            return out_.actualLength();
    }
}

int UsbBackend::Receive(std::uint8_t* buffer, int capacity) {
    std::unique_lock lock(mutex_);
    if (!UsableLocked()) {
        return kLinkLost;
    }
    const std::uint64_t session = session_;
    {
        // Close, a reopen and the loss of the device cancel or end the IN transfer, and its
        // callback ends libusb's wait: nothing but a frame or a change of the link wakes this
        // thread before the bound.
        const HandleUser user(*this);
        const auto deadline = Clock::now() + kReceiveBound;
        for (auto now = Clock::now();
             in_.InFlight() && session_ == session && UsableLocked() && now < deadline;
             now = Clock::now()) {
            HandleEventsUnlocked(lock, in_.completedFlag(), deadline - now);
        }
    }
    if (session_ != session || !UsableLocked()) {
        return kLinkLost;
    }
    if (in_.InFlight()) {
        return 0;
    }
    return TakeInboundLocked(buffer, capacity);
}

// Lets libusb handle events for up to `wait` (less when a transfer comes back or `completed` is
// set) without the mutex; the caller holds it on entry and on return.
void UsbBackend::HandleEventsUnlocked(std::unique_lock<std::mutex>& lock, int* completed,
                                      Clock::duration wait) {
    lock.unlock();
    timeval timeout = ToTimeval(wait);
    libusb_handle_events_timeout_completed(context_, &timeout, completed);
    lock.lock();
}

// The IN transfer has come back: deliver its frame, or report what went wrong.
int UsbBackend::TakeInboundLocked(std::uint8_t* buffer, int capacity) {
    switch (in_.status()) {
        case LIBUSB_TRANSFER_COMPLETED:
            failedReceivesInARow_ = 0;
            return DeliverLocked(buffer, capacity, in_.actualLength());
        case LIBUSB_TRANSFER_OVERFLOW:
            failedReceivesInARow_ = 0;
            return DeliverOverflowLocked(buffer, capacity, in_.actualLength());
        case LIBUSB_TRANSFER_NO_DEVICE:
        case LIBUSB_TRANSFER_CANCELLED:
            LoseLocked();
            return kLinkLost;
        default:
            return RetryOrLoseLocked();
    }
}

// Copies a completed IN transfer of `length` bytes to the caller and puts the next one in
// flight. A transfer that filled the whole buffer may go on in the next ones: they are dropped
// up to the one that ends short, and the frame is reported with its length above 4096.
int UsbBackend::DeliverLocked(std::uint8_t* buffer, int capacity, int length) {
    const bool filledBuffer = length == static_cast<int>(inBuffer_.size());
    const bool tail = std::exchange(discardingTail_, filledBuffer);
    if (!tail && length > 0) {
        std::memcpy(buffer, inBuffer_.data(), static_cast<std::size_t>(std::min(length, capacity)));
    }
    // A failed resubmission marks the link lost; the frame in hand is still delivered.
    const bool resubmitted = SubmitInLocked();
    if (tail || length == 0) {
        return resubmitted ? 0 : kLinkLost;  // the tail of an oversize frame, or a stray ZLP
    }
    return length;
}

// The device sent more than the IN transfer could hold (the system ended the transfer): a frame
// above the limit, reported with a length above the transfer's size. What the device sends next
// is a new transfer.
int UsbBackend::DeliverOverflowLocked(std::uint8_t* buffer, int capacity, int length) {
    std::memcpy(buffer, inBuffer_.data(), static_cast<std::size_t>(std::min(length, capacity)));
    discardingTail_ = false;
    SubmitInLocked();  // a failure marks the link lost; this report is still delivered
    return static_cast<int>(inBuffer_.size()) + 1;
}

// An IN transfer failed with an I/O error: the device is gone when it has left the device list;
// otherwise the transfer is tried again, a few times in a row at most.
int UsbBackend::RetryOrLoseLocked() {
    if (!DevicePresentLocked() || ++failedReceivesInARow_ >= kMaxFailedReceivesInARow) {
        LoseLocked();
        return kLinkLost;
    }
    return SubmitInLocked() ? 0 : kLinkLost;
}

// Puts the IN transfer in flight; a failure loses the link, since nothing could be received.
bool UsbBackend::SubmitInLocked() {
    in_.Fill(handle_, interface_.inEndpoint, inBuffer_, 0, 0);
    if (in_.Submit() != 0) {
        LoseLocked();
        return false;
    }
    return true;
}

bool UsbBackend::DevicePresentLocked() const {
    return DeviceList(context_).Contains(device_);
}

// The device is gone or failing: every later Send and Receive fails until Close. The transfers
// in flight are cancelled so that a thread waiting for one returns at once.
void UsbBackend::LoseLocked() {
    lost_ = true;
    in_.Cancel();
    out_.Cancel();
}

void UsbBackend::Close() {
    std::unique_lock lock(mutex_);
    CloseLocked(lock);
}

int UsbBackend::List(CxDeviceInfo* devices, int capacity, bool probe) {
    std::lock_guard lock(mutex_);
    const auto wanted = UsbDeviceIdFromEnvironment();
    if (context_ == nullptr && libusb_init(&context_) != 0) {
        context_ = nullptr;
        return -1;
    }
    if (!wanted) {
        return 0;
    }
    const std::string choice = DeviceChoiceFromEnvironment();
    const DeviceList list(context_);
    int count = 0;
    bool chosenFound = false;
    for (libusb_device* device : list.All()) {
        const auto interface = HasIds(device, *wanted) ? FindVendorInterface(device) : std::nullopt;
        if (!interface) {
            continue;
        }
        if (count < capacity) {
            CxDeviceInfo& info = devices[count];
            info = CxDeviceInfo{};
            const std::string path = BusPortPath(device);
            CopyField(info.id, path);
            CopyField(info.serial, SysfsString(path, "serial"));
            CopyField(info.product, SysfsString(path, "product"));
            CopyField(info.node, NodePath(device));
            info.vendorId = wanted->vendor;
            info.productId = wanted->product;
            info.open = handle_ != nullptr && device == device_ ? 1 : 0;
            info.chosen = !chosenFound && IsChosen(device, choice) ? 1 : 0;
            info.access = probe && !info.open ? ProbeAccess(device, interface->number) : 0;
            chosenFound = chosenFound || info.chosen != 0;
        }
        ++count;
    }
    return count;
}

void UsbBackend::CloseLocked(std::unique_lock<std::mutex>& lock) {
    // Two threads may close at once (the UI thread's command, the receiver after a loss): the
    // second waits for the first to finish.
    stateChanged_.wait(lock, [this] { return !closing_; });
    if (handle_ == nullptr) {
        return;
    }
    closing_ = true;
    ++session_;
    in_.Cancel();
    out_.Cancel();
    stateChanged_.wait(lock, [this] { return users_ == 0; });
    // A sender stays until its transfer is back; the IN transfer may still be on its way back,
    // and with no user left nobody else handles the events that bring it.
    while (in_.InFlight()) {
        HandleEventsUnlocked(lock, nullptr, kEventWaitStep);
    }
    libusb_release_interface(handle_, interface_.number);
    libusb_close(handle_);
    handle_ = nullptr;
    libusb_unref_device(std::exchange(device_, nullptr));
    closing_ = false;
    lost_ = false;
    stateChanged_.notify_all();
}

}  // namespace

LinkBackend& UsbLinkBackend() {
    // Never destroyed: a receiver may still be inside Receive while the process exits.
    static UsbBackend& backend = *new UsbBackend;
    return backend;
}

}  // namespace corvexusb
