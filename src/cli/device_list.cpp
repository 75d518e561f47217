#include "cli/device_list.h"

#include <cstdio>

// Another build of the five link functions may come without the list; krdtl still sends and
// receives through it.
#pragma weak cxListDevices

bool CanListDevices() {
    return cxListDevices != nullptr;
}

std::optional<std::vector<CxDeviceInfo>> ListDevices(bool probe) {
    if (!CanListDevices()) {
        return std::nullopt;
    }
    // A device may arrive between the count and the look: ask again with room for it.
    std::vector<CxDeviceInfo> devices(4);
    for (;;) {
        const int count =
            cxListDevices(devices.data(), static_cast<int>(devices.size()), probe ? 1 : 0);
        if (count < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(count) <= devices.size()) {
            devices.resize(static_cast<std::size_t>(count));
            return devices;
        }
        devices.resize(static_cast<std::size_t>(count) + 4);
    }
}

std::string AccessText(const CxDeviceInfo& device) {
    switch (device.access) {
        case 0:
            return "ok";
        case CX_OPEN_ACCESS_DENIED:
            return std::string("denied: you may not open ") + device.node +
                   "; install the udev rule 70-krdtl-usb.rules and plug the device in again "
                   "(man krdtl, DEVICE PERMISSIONS)";
        case CX_DEVICE_BUSY:
            return "busy: another program has it open; close that program first";
        default:
            return "failed: it cannot be opened now; plug it in again";
    }
}

std::string ListLine(const CxDeviceInfo& device) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", device.vendorId, device.productId);
    const auto orDash = [](const char* text) { return *text != '\0' ? std::string(text) : "-"; };
    return std::string(device.id) + "\t" + orDash(device.serial) + "\t" + ids + "\t" +
           orDash(device.product) + "\t" + AccessText(device);
}
