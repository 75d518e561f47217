#include "link/open_device.h"

#include <algorithm>
#include <vector>

#include "CorvexUsb.h"

std::string OpenDeviceId() {
    std::vector<CxDeviceInfo> devices(8);
    const int count = cxListDevices(devices.data(), static_cast<int>(devices.size()), 0);
    for (int i = 0; i < std::min(count, static_cast<int>(devices.size())); ++i) {
        if (devices[i].open != 0) {
            return devices[i].id;
        }
    }
    return {};
}
