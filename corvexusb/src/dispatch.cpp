// The five C functions: check the device number and the arguments, then hand the call to the
// backend that KRDTL_LINK named when cxInit last ran.
#include "CorvexUsb.h"

#include "backend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace corvexusb {
namespace {

constexpr int kOnlyDevice = 0;
constexpr int kMinFrameSize = 4;

// Written by cxInit on the UI thread, read by every call on either thread: an atomic pointer to a
// backend that is never destroyed, so a receiver always reaches a live one.
std::atomic<LinkBackend*>& ActiveBackend() {
    static std::atomic<LinkBackend*> active{nullptr};
    return active;
}

// "usb" when KRDTL_LINK is unset or empty; null for a name no backend answers to, so that a
// mistyped name finds no device instead of quietly reaching real hardware.
LinkBackend* BackendNamedByEnvironment() {
    const char* name = std::getenv("KRDTL_LINK");
    if (name == nullptr || *name == '\0' || std::strcmp(name, "usb") == 0) {
        return &UsbLinkBackend();
    }
    if (std::strcmp(name, "sim") == 0) {
        return &SimLinkBackend();
    }
    return nullptr;
}

LinkBackend* BackendFor(int device) {
    return device == kOnlyDevice ? ActiveBackend().load() : nullptr;
}

}  // namespace

std::string DeviceChoiceFromEnvironment() {
    const char* choice = std::getenv("KRDTL_DEVICE");
    return choice != nullptr ? choice : "";
}

}  // namespace corvexusb

using corvexusb::BackendFor;
using corvexusb::kLinkLost;
using corvexusb::LinkBackend;

int cxInit(void) {
    LinkBackend* chosen = corvexusb::BackendNamedByEnvironment();
    LinkBackend* previous = corvexusb::ActiveBackend().exchange(chosen);
    if (previous != nullptr && previous != chosen) {
        previous->Close();
    }
    return chosen != nullptr && chosen->Init() ? 1 : 0;
}

int cxOpen(int device) {
    LinkBackend* backend = BackendFor(device);
    return backend != nullptr ? backend->Open() : CX_OPEN_FAILED;
}

int cxSend(int device, int length, const void* frame) {
    LinkBackend* backend = BackendFor(device);
    if (backend == nullptr) {
        return kLinkLost;
    }
    if (frame == nullptr || length < corvexusb::kMinFrameSize || length > CX_MAX_FRAME) {
        return 0;
    }
    return backend->Send(static_cast<const std::uint8_t*>(frame), length);
}

int cxRcv(int device, int capacity, void* buffer) {
    LinkBackend* backend = BackendFor(device);
    if (backend == nullptr || buffer == nullptr || capacity < 1) {
        return kLinkLost;
    }
    return backend->Receive(static_cast<std::uint8_t*>(buffer), capacity);
}

int cxClose(int device) {
    if (LinkBackend* backend = BackendFor(device)) {
        backend->Close();
    }
    return 0;
}

int cxListDevices(CxDeviceInfo* devices, int capacity, int probe) {
    LinkBackend* backend = corvexusb::BackendNamedByEnvironment();
    if (backend == nullptr) {
        return -1;
    }
    return backend->List(devices, devices != nullptr ? std::max(capacity, 0) : 0, probe != 0);
}
