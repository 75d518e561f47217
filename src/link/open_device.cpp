#include "link/open_device.h"

#include <algorithm>
#include <vector>

#include "CorvexUsb.h"

// Another build of the five link functions may come without the list: then no name is shown.
#pragma weak cxListDevices

std::string OpenDeviceId() {
    if (cxListDevices == nullptr) {
        return {};
    }
    std::vector<CxDeviceInfo> devices(8);
    const int count = cxListDevices(devices.data(), static_cast<int>(devices.size()), 0);
    for (int i = 0; i < std::min(count, static_cast<int>(devices.size())); ++i) {
        if (devices[i].open != 0) {
            return devices[i].id;
        }
    }
    return {};
}
