#include "link/link_environment.h"

#include <cstdlib>
#include <string_view>

#include "usb_device_id.h"

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

}  // namespace

LinkEnvironment ReadLinkEnvironment() {
    LinkEnvironment environment;
    const std::string_view link = Variable("KRDTL_LINK");
    if (link == "sim") {
        environment.simulated = true;
        return environment;
    }
    if (!link.empty() && link != "usb") {
        environment.error = "unknown KRDTL_LINK " + Quoted(link) + ": use sim or usb";
        return environment;
    }
    const std::string_view id = Variable("KRDTL_USB_ID");
    const auto wanted =
        id.empty() ? corvexusb::kDefaultUsbDeviceId : corvexusb::ParseUsbDeviceId(id);
    if (!wanted) {
        environment.error = "malformed KRDTL_USB_ID " + Quoted(id) +
                            ": use vvvv:pppp, the vendor and product id in hexadecimal (such as " +
                            corvexusb::FormatUsbDeviceId(corvexusb::kDefaultUsbDeviceId) + ")";
        return environment;
    }
    environment.usbDeviceId = corvexusb::FormatUsbDeviceId(*wanted);
    return environment;
}
