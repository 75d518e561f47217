/*
 * Emulates one USB device for libusb by giving umockdev's testbed a sysfs record, with descriptors
 * built from a DeviceLayout, and by answering the usbfs ioctls on the device node through a
 * Handler. Each public EmulatedUsbDevice call forwards to its Handler, whose state sits under one
 * mutex shared by the test's threads and umockdev's ioctl thread. OUT URBs are consumed as soon as
 * they are submitted and gathered into host transfers for the device model. IN URBs wait in a list
 * and are filled from the model's frames only when the client reaps them. Plug attaches the ioctl
 * handler before adding the device; Unplug completes pending URBs before removing it. The file
 * also has helpers that lower the calling thread's effective capabilities so file modes apply to
 * root.
 */
#include "usb/emulated_usb_device.h"

#include "model/device_model.h"

#include <linux/capability.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <span>
#include <string>
#include <utility>

namespace usbtest {
namespace {

// Where a device on port `port` of bus 1 appears: the first at address 5, the next at 6.
struct Place {
    // Port 1 gives "1-1", address 5, node "/dev/bus/usb/001/005" and serial "KRD0001"; the fixed
    // "00" keeps the node name three digits only while the address stays below 10, so for ports up
    // to 5.
    explicit Place(int port)
        : name("1-" + std::to_string(port)),
          sysPath("/sys/devices/usb1/" + name),
          address(4 + port),
          nodePath("/dev/bus/usb/001/00" + std::to_string(address)),
          serial("KRD000" + std::to_string(port)) {}

    std::string name;
    std::string sysPath;
    int address;
    std::string nodePath;
    std::string serial;
};

// One testbed for every device of the process: a second one would hide the first.
UMockdevTestbed* Testbed() {
    // A function-local static, so the testbed is made on the first call from any device and
    // released when the process exits.
    static struct Owner {
        UMockdevTestbed* testbed = umockdev_testbed_new();
        ~Owner() { g_object_unref(testbed); }
    } owner;
    return owner.testbed;
}

// Larger than any transfer a test injects.
constexpr std::size_t kLargestDeviceTransfer = 1 << 16;

constexpr std::uint8_t kCdcDataClass = 0x0A;
constexpr std::uint8_t kVendorSpecificClass = 0xFF;

// Little-endian, low byte first, as USB descriptors store words: 512 appends 0x00 then 0x02.
void AppendWord(Bytes& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Appends a 9-byte interface descriptor that declares two endpoints, then two 7-byte bulk endpoint
// descriptors (IN, then OUT), 23 bytes in all.
void AppendInterface(Bytes& bytes, std::uint8_t number, std::uint8_t interfaceClass,
                     std::uint8_t in, std::uint8_t out, int maxPacket) {
    bytes.insert(bytes.end(), {9, 0x04, number, 0, 2, interfaceClass, 0, 0, 0});
    for (const std::uint8_t endpoint : {in, out}) {
        bytes.insert(bytes.end(), {7, 0x05, endpoint, 0x02});
        AppendWord(bytes, static_cast<unsigned>(maxPacket));
        bytes.push_back(0);
    }
}

// The device and configuration descriptors, as sysfs's "descriptors" file holds them.
Bytes Descriptors(const DeviceLayout& layout) {
    // Only the interface descriptors are built first, because the configuration descriptor's total
    // length must count them.
    Bytes interfaces;
    if (layout.otherInterfaceFirst) {
        AppendInterface(interfaces, 0, kCdcDataClass, 0x81, 0x01, layout.maxPacket);
    }
    AppendInterface(interfaces, layout.vendorInterface, kVendorSpecificClass, layout.inEndpoint,
                    layout.outEndpoint, layout.maxPacket);
    // Matches the number of interfaces appended above: one, or two when the CDC data interface
    // comes first.
    const std::uint8_t interfaceCount = layout.otherInterfaceFirst ? 2 : 1;

    Bytes bytes{18, 0x01, 0x00, 0x02, 0, 0, 0, 64};
    AppendWord(bytes, layout.vendor);
    AppendWord(bytes, layout.product);
    bytes.insert(bytes.end(), {0x00, 0x01, 0, 0, 0, 1});
    bytes.insert(bytes.end(), {9, 0x02});
    // The total length counts the configuration descriptor's own 9 bytes: 9 + 23 = 32 for one
    // interface, 9 + 46 = 55 for two.
    AppendWord(bytes, static_cast<unsigned>(9 + interfaces.size()));
    bytes.insert(bytes.end(), {interfaceCount, 1, 0, 0x80, 50});
    bytes.insert(bytes.end(), interfaces.begin(), interfaces.end());
    return bytes;
}

// Two lowercase hex digits per byte, so {0x12, 0x01} becomes "1201"; the 3-byte buffer holds the
// two digits and the terminator.
std::string Hex(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The device's sysfs and udev record in umockdev's format; attribute values end in a newline,
// written "\n" inside the record.
std::string SysfsRecord(const DeviceLayout& layout, const Place& place) {
    // "\\n" puts a literal backslash-n into the record, which marks the end of the attribute
    // value, and the "\n" after it ends the record line.
    char ids[64];
    std::snprintf(ids, sizeof ids, "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", layout.vendor,
                  layout.product);
    // Address 5 gives DEVNUM=005, devnum=5 and the minor number 4 in "dev".
    const std::string address = std::to_string(place.address);
    return "P: /devices/usb1/" + place.name +
           "\n"
           "N: " +
           place.nodePath.substr(5) +
           "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: DEVNAME=" +
           place.nodePath +
           "\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=00" +
           address +
           "\n"
           "A: busnum=1\\n\n"
           "A: devnum=" +
           address +
           "\\n\n"
           "A: speed=" +
           std::to_string(layout.speed) +
           "\\n\n"
           "A: bConfigurationValue=1\\n\n"
           "A: dev=189:" +
           std::to_string(place.address - 1) +
           "\\n\n"
           "A: product=KRD-TL Series Terminal\\n\n"
           "A: serial=" +
           place.serial + "\\n\n" + ids + "H: descriptors=" + Hex(Descriptors(layout)) + "\n";
}

// Aborts the whole test binary, since a testbed that cannot be set up leaves no device to test;
// `error` may be null, as when a system call failed.
void Fail(const char* what, GError* error) {
    std::fprintf(stderr, "emulated USB device: %s: %s\n", what,
                 error != nullptr ? error->message : "failed");
    std::abort();
}

}  // namespace

// The testbed and the usbfs side of the device node. Everything below the mutex is guarded by it.
class EmulatedUsbDevice::Handler {
  public:
    // Every handler shares the single testbed; the signals carry `this`, so the handler must not
    // move or be copied, which the deleted copy operations enforce.
    explicit Handler(int port)
        : place_(port), testbed_(Testbed()), ioctl_(umockdev_ioctl_base_new()) {
        g_signal_connect(ioctl_, "handle-ioctl", G_CALLBACK(&Handler::OnIoctl), this);
        g_signal_connect(ioctl_, "client-vanished", G_CALLBACK(&Handler::OnClientVanished), this);
    }
    // The testbed outlives every handler and detaches the ioctl object from the node when it goes;
    // until then nothing calls into this handler any more.
    ~Handler() {
        g_signal_handlers_disconnect_by_data(ioctl_, this);
        g_object_unref(ioctl_);
    }
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    void Plug(const DeviceLayout& layout);
    void Unplug(int pendingUrbStatus);
    void SetNodeReadable(bool readable);
    void InjectTransfer(Bytes frame);
    void FailNextInUrbs(int count, int status);
    Counters ReadCounters() const;

  private:
    // A URB submitted by a client (one opening of the node) and not yet reaped.
    struct Urb {
        UMockdevIoctlClient* client = nullptr;
        // Dropped with g_object_unref when the URB is reaped, when its client vanishes or when its
        // submission is rejected.
        UMockdevIoctlData* data = nullptr;  // the URB as the handler resolved it; one reference
        bool in = false;
        // OUT URBs are done when submitted; IN URBs become done only through a discard or an
        // unplug, and are otherwise filled at reap time.
        bool done = false;  // ready to reap with `status` and `actualLength`
        int status = 0;
        int actualLength = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<Handler*>(self)->HandleIoctl(client) ? TRUE : FALSE;
    }
    static void OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        static_cast<Handler*>(self)->ForgetClient(client);
    }

    bool HandleIoctl(UMockdevIoctlClient* client);
    void ForgetClient(UMockdevIoctlClient* client);
    void AnswerCapabilitiesLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void ClaimLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void SubmitLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void ReapLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void DiscardLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void TakeHostBytesLocked(std::span<const std::uint8_t> bytes, unsigned flags);
    bool DeviceHasInDataLocked() const;
    void FillInUrbLocked(usbdevfs_urb& urb);

    const Place place_;
    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* ioctl_;

    mutable std::mutex mutex_;
    bool attached_ = false;
    bool plugged_ = false;
    // The layout from the latest Plug; claim, submit and the packet-size rules read it.
    DeviceLayout layout_ = kHighSpeedDevice;
    corvexusb::DeviceModel model_;
    // Grows across OUT URBs that each fill their last packet, until a short packet or a ZLP ends
    // the transfer.
    Bytes hostTransfer_;    // OUT data of a transfer not yet ended
    Bytes deviceTransfer_;  // the IN transfer being sent, from deviceOffset_ on
    std::size_t deviceOffset_ = 0;
    bool zeroPacketOwed_ = false;  // the device transfer filled a URB exactly; its ZLP comes next
    // Set by FailNextInUrbs; while it is above zero, each IN URB that is reaped takes one away and
    // ends with inFailureStatus_.
    int failingInUrbs_ = 0;
    int inFailureStatus_ = 0;
    std::list<Urb> urbs_;
    Counters counters_;
};

void EmulatedUsbDevice::Handler::Plug(const DeviceLayout& layout) {
    // Ends any earlier plug first, so pending URBs complete with -ESHUTDOWN and the "remove"
    // uevent goes out before the device appears again.
    Unplug(-ESHUTDOWN);
    {
        std::lock_guard lock(mutex_);
        layout_ = layout;
        model_.Reset();
        hostTransfer_.clear();
        deviceTransfer_.clear();
        deviceOffset_ = 0;
        zeroPacketOwed_ = false;
        failingInUrbs_ = 0;
        counters_ = {};
        // The counters and the model are reset, but URBs already reaped or still queued from an
        // earlier plug stay in urbs_ until reaped.
        plugged_ = true;
    }
    GError* error = nullptr;
    if (!attached_) {
        // Before the device appears, so that an open right after its "add" uevent works.
        if (!umockdev_testbed_attach_ioctl(testbed_, place_.nodePath.c_str(), ioctl_, &error)) {
            Fail("attach the ioctl handler", error);
        }
        // Attached once for the testbed's lifetime; later plugs only add the sysfs record again.
        attached_ = true;
    }
    if (!umockdev_testbed_add_from_string(testbed_, SysfsRecord(layout, place_).c_str(), &error)) {
        Fail("add the device", error);
    }
}

void EmulatedUsbDevice::Handler::Unplug(int pendingUrbStatus) {
    {
        std::lock_guard lock(mutex_);
        if (!plugged_) {
            return;
        }
        plugged_ = false;
        for (Urb& urb : urbs_) {
            if (!urb.done) {
                // Only unfinished URBs take the unplug status; OUT URBs and discarded URBs keep
                // the status they already had.
                urb = {urb.client, urb.data, urb.in, true, pendingUrbStatus, 0};
            }
        }
    }
    // Without the uevent, libusb's hotplug monitor never hears that the device left.
    umockdev_testbed_uevent(testbed_, place_.sysPath.c_str(), "remove");
    // The device leaves sysfs only after the uevent, so listeners hear about the removal before
    // its sysfs entries go away.
    umockdev_testbed_remove_device(testbed_, place_.sysPath.c_str());
}

void EmulatedUsbDevice::Handler::SetNodeReadable(bool readable) {
    // The node lives under the testbed's root directory; the returned string is owned here and
    // freed once copied.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string node = std::string(root) + place_.nodePath;
    g_free(root);
    if (chmod(node.c_str(), readable ? 0644 : 0) != 0) {
        Fail("change the device node's mode", nullptr);
    }
}

void EmulatedUsbDevice::Handler::InjectTransfer(Bytes frame) {
    std::lock_guard lock(mutex_);
    // The frame goes to the model's queue; FillInUrbLocked later hands it out across as many IN
    // URBs as it needs.
    model_.QueueRawFrame(std::move(frame));
}

void EmulatedUsbDevice::Handler::FailNextInUrbs(int count, int status) {
    std::lock_guard lock(mutex_);
    failingInUrbs_ = count;
    inFailureStatus_ = status;
}

Counters EmulatedUsbDevice::Handler::ReadCounters() const {
    std::lock_guard lock(mutex_);
    Counters counters = counters_;
    // Counted at read time: IN URBs still waiting, which excludes those already reaped (erased)
    // and those ended by a discard or an unplug.
    counters.inUrbsPending = static_cast<int>(std::count_if(
        urbs_.begin(), urbs_.end(), [](const Urb& urb) { return urb.in && !urb.done; }));
    return counters;
}

bool EmulatedUsbDevice::Handler::HandleIoctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(mutex_);
    // URBs that ended with the unplug can still be reaped, as from the kernel.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        ReapLocked(client, arg);
        return true;
    }
    if (request == USBDEVFS_DISCARDURB) {
        DiscardLocked(client, arg);
        return true;
    }
    if (!plugged_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES:
            AnswerCapabilitiesLocked(client, arg);
            return true;
        case USBDEVFS_CLAIMINTERFACE:
            ClaimLocked(client, arg);
            return true;
        case USBDEVFS_RELEASEINTERFACE:
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        case USBDEVFS_SUBMITURB:
            SubmitLocked(client, arg);
            return true;
        default:
            // Requests not listed here are left unhandled.
            return false;
    }
}

void EmulatedUsbDevice::Handler::ForgetClient(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    // A client that closed the node can never reap its URBs, so they are dropped here and their
    // data references released.
    urbs_.remove_if([client](const Urb& urb) {
        if (urb.client != client) {
            return false;
        }
        g_object_unref(urb.data);
        return true;
    });
}

void EmulatedUsbDevice::Handler::AnswerCapabilitiesLocked(UMockdevIoctlClient* client,
                                                          UMockdevIoctlData* arg) {
    UMockdevIoctlData* capabilities =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
    // The capabilities reported to the client; USBDEVFS_CAP_REAP_AFTER_DISCONNECT matches the
    // reaping that HandleIoctl allows after an unplug.
    const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
    std::memcpy(capabilities->data, &value, sizeof value);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(capabilities);
}

// Only the vendor interface is free: a kernel driver holds the CDC data interface.
void EmulatedUsbDevice::Handler::ClaimLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* number = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
    unsigned interface = 0;
    std::memcpy(&interface, number->data, sizeof interface);
    // The high-speed layout accepts interface 0 and the full-speed layout accepts interface 1; any
    // other number ends with EBUSY.
    if (interface == layout_.vendorInterface) {
        umockdev_ioctl_client_complete(client, 0, 0);
    } else {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
    }
    g_object_unref(number);
}

void EmulatedUsbDevice::Handler::SubmitLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
    // Bit 7 of the endpoint address gives the direction: with the high-speed layout, 0x81 is IN
    // and 0x02 is OUT.
    const bool in = (urb->endpoint & 0x80) != 0;
    if (urb->type != USBDEVFS_URB_TYPE_BULK ||
        urb->endpoint != (in ? layout_.inEndpoint : layout_.outEndpoint)) {
        // A rejected URB is not stored, so its data reference is released at once.
        g_object_unref(data);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    // Resolving the buffer replaces urb->buffer by a local copy, written back when reaped.
    if (urb->buffer_length > 0) {
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
        // Only the reference returned here is dropped; the buffer stays attached to `data`, so
        // urb->buffer can be read below and written when reaped.
        g_object_unref(buffer);
    }
    // The entry takes over the reference in `data`.
    Urb entry{.client = client, .data = data, .in = in};
    if (!in) {
        TakeHostBytesLocked(std::span(static_cast<const std::uint8_t*>(urb->buffer),
                                      static_cast<std::size_t>(urb->buffer_length)),
                            urb->flags);
        entry.done = true;
        // OUT URBs complete at once with all their bytes, as though every byte had been sent.
        entry.actualLength = urb->buffer_length;
    }
    urbs_.push_back(entry);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedUsbDevice::Handler::ReapLocked(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const auto ready = std::find_if(urbs_.begin(), urbs_.end(), [&](const Urb& urb) {
        // The first URB of this client that has finished, or an IN URB once the device has
        // something to send; IN data is therefore handed out in the order the URBs were submitted.
        return urb.client == client && (urb.done || (urb.in && DeviceHasInDataLocked()));
    });
    if (ready == urbs_.end()) {
        // EAGAIN tells a waiting client to try again later; ENODEV tells it that the device has
        // gone and nothing is left to reap.
        umockdev_ioctl_client_complete(client, -1, plugged_ ? EAGAIN : ENODEV);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(ready->data->data);
    if (ready->done) {
        urb->status = ready->status;
        urb->actual_length = ready->actualLength;
    } else {
        FillInUrbLocked(*urb);
    }
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    // Writes back the URB pointer the client submitted, so the client gets its own usbdevfs_urb
    // address with the status and data written in.
    umockdev_ioctl_data_set_ptr(pointer, 0, ready->data);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(pointer);
    // The reference taken at submit time is dropped only after the reply has been completed.
    g_object_unref(ready->data);
    urbs_.erase(ready);
}

void EmulatedUsbDevice::Handler::DiscardLocked(UMockdevIoctlClient* client,
                                               UMockdevIoctlData* arg) {
    gulong address = 0;
    // The argument is the client's own address of the URB, compared with the client address that
    // umockdev recorded when the URB was resolved.
    std::memcpy(&address, arg->data, sizeof address);
    const auto pending = std::find_if(urbs_.begin(), urbs_.end(), [&](const Urb& urb) {
        return urb.client == client && !urb.done && urb.data->client_addr == address;
    });
    if (pending == urbs_.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);  // done already: nothing to discard
        return;
    }
    // The discarded URB stays in the list with -ENOENT until the client reaps it.
    pending->done = true;
    pending->status = -ENOENT;
    pending->actualLength = 0;
    umockdev_ioctl_client_complete(client, 0, 0);
}

// The device's side of an OUT URB: a transfer ends with a packet that is not full, or with a ZLP
// (the URB's flag, or a URB of its own); a full last packet without one leaves it open.
void EmulatedUsbDevice::Handler::TakeHostBytesLocked(std::span<const std::uint8_t> bytes,
                                                     unsigned flags) {
    hostTransfer_.insert(hostTransfer_.end(), bytes.begin(), bytes.end());
    // Judged by this URB alone, not by the accumulated transfer: at 512 bytes per packet, 1024
    // bytes fill the last packet and 700 bytes do not.
    const bool fillsLastPacket = !bytes.empty() && bytes.size() % layout_.maxPacket == 0;
    const bool flaggedZeroPacket = fillsLastPacket && (flags & USBDEVFS_URB_ZERO_PACKET) != 0;
    counters_.flaggedZeroPackets += flaggedZeroPacket ? 1 : 0;
    // A 1024-byte URB without the flag stays open, and a following zero-byte URB then delivers the
    // 1024 bytes; a zero-byte URB with nothing gathered delivers nothing.
    if ((fillsLastPacket && !flaggedZeroPacket) || hostTransfer_.empty()) {
        return;
    }
    model_.TakeHostFrame(hostTransfer_);
    ++counters_.hostTransfers;
    // Counts the whole gathered transfer, so two 512-byte URBs followed by a ZLP record 1024.
    counters_.lastHostTransferSize = static_cast<int>(hostTransfer_.size());
    hostTransfer_.clear();
}

bool EmulatedUsbDevice::Handler::DeviceHasInDataLocked() const {
    // An armed fault counts as data, so a failing URB completes even when the model has nothing to
    // send.
    return failingInUrbs_ > 0 || zeroPacketOwed_ || deviceOffset_ < deviceTransfer_.size() ||
           model_.HasFrame();
}

// Completes an IN URB with what the device sends next: a fault, an owed ZLP, or as much of the
// device's current transfer as the URB holds.
void EmulatedUsbDevice::Handler::FillInUrbLocked(usbdevfs_urb& urb) {
    urb.status = 0;
    urb.actual_length = 0;
    if (failingInUrbs_ > 0) {
        --failingInUrbs_;
        urb.status = inFailureStatus_;
        return;
    }
    // An owed ZLP takes precedence over any new frame, so the next transfer cannot join the one it
    // ends.
    if (std::exchange(zeroPacketOwed_, false)) {
        ++counters_.deviceZeroPackets;
        return;
    }
    if (deviceOffset_ == deviceTransfer_.size()) {
        // Resizing to the largest size gives TakeFrame room to copy into; shrinking it to the
        // returned length leaves exactly the frame.
        deviceTransfer_.resize(kLargestDeviceTransfer);
        deviceTransfer_.resize(model_.TakeFrame(deviceTransfer_));
        deviceOffset_ = 0;
    }
    const std::size_t room = static_cast<std::size_t>(urb.buffer_length);
    // A 5000-byte frame with 4096-byte URBs goes out as 4096 and then 904 bytes, and since 5000 is
    // not a multiple of 512, no ZLP follows.
    const std::size_t count = std::min(deviceTransfer_.size() - deviceOffset_, room);
    std::memcpy(urb.buffer, deviceTransfer_.data() + deviceOffset_, count);
    deviceOffset_ += count;
    urb.actual_length = static_cast<int>(count);
    const bool transferEnded = deviceOffset_ == deviceTransfer_.size();
    if (transferEnded && deviceTransfer_.size() % layout_.maxPacket == 0) {
        // At 512 bytes per packet, a 4096-byte frame in a 4096-byte URB fills it, so the next IN
        // URB returns 0 bytes; in an 8192-byte URB, the short end is itself the ZLP.
        if (count == room) {
            zeroPacketOwed_ = true;  // the URB is full: the ZLP comes as a transfer of its own
        } else {
            ++counters_.deviceZeroPackets;  // the ZLP ended this URB
        }
    }
}

EmulatedUsbDevice::EmulatedUsbDevice(int port) : handler_(std::make_unique<Handler>(port)) {}

EmulatedUsbDevice& EmulatedUsbDevice::Instance() {
    // Function-local statics, so each device and its handler are created on first use and live to
    // the end of the process.
    static EmulatedUsbDevice device(1);
    return device;
}

EmulatedUsbDevice& EmulatedUsbDevice::Second() {
    static EmulatedUsbDevice device(2);
    return device;
}

bool EmulatedUsbDevice::InMockEnvironment() const {
    return umockdev_in_mock_environment();
}

void EmulatedUsbDevice::Plug(const DeviceLayout& layout) {
    handler_->Plug(layout);
}

void EmulatedUsbDevice::Unplug(int pendingUrbStatus) {
    handler_->Unplug(pendingUrbStatus);
}

void EmulatedUsbDevice::SetNodeReadable(bool readable) {
    handler_->SetNodeReadable(readable);
}

void EmulatedUsbDevice::InjectTransfer(Bytes frame) {
    handler_->InjectTransfer(std::move(frame));
}

void EmulatedUsbDevice::FailNextInUrbs(int count, int status) {
    handler_->FailNextInUrbs(count, status);
}

Counters EmulatedUsbDevice::ReadCounters() const {
    return handler_->ReadCounters();
}

namespace {

// The two capabilities whose bits this code clears; both numbers are below 32, so both sit in the
// first data word.
constexpr std::uint32_t kAccessOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

struct Capabilities {
    // Version 3 of the capability interface uses two 32-bit data words, so the array has room for
    // both.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
    __user_cap_data_struct data[2]{};
};

Capabilities ReadCapabilities() {
    Capabilities capabilities;
    if (syscall(SYS_capget, &capabilities.header, capabilities.data) != 0) {
        Fail("read the thread's capabilities", nullptr);
    }
    return capabilities;
}

void SetEffective(std::uint32_t effective) {
    Capabilities capabilities = ReadCapabilities();
    // Only the first word's effective set changes; the permitted and inheritable sets read back
    // above are written unchanged.
    capabilities.data[0].effective = effective;
    if (syscall(SYS_capset, &capabilities.header, capabilities.data) != 0) {
        Fail("set the thread's capabilities", nullptr);
    }
}

}  // namespace

AccessCheckedForThisThread::AccessCheckedForThisThread()
    : savedEffective_(ReadCapabilities().data[0].effective) {
    // Clears only the two override bits and leaves every other effective capability as it was.
    SetEffective(savedEffective_ & ~kAccessOverrides);
}

AccessCheckedForThisThread::~AccessCheckedForThisThread() {
    // Restores the effective set saved at construction, including any bits that the constructor
    // found already clear.
    SetEffective(savedEffective_);
}

}  // namespace usbtest
