/*
 * Checks KRDTL_LINK and KRDTL_USB_ID before the link library reads them, and turns an unknown or
 * malformed value into a one-line error. ReadLinkEnvironment stops at the first problem, so at
 * most one error is ever set.
 */
#include "link/link_environment.h"

#include <cstdlib>
#include <string_view>

#include "usb/usb_device_id.h"

namespace {

// An unset variable and an empty one both come back empty, so callers treat them alike and fall
// back to the default.
std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "<problem> <variable> '<value>': use <accepted>", built by appending (GCC 12 misreads a chain
// of operator+ on temporaries as an overlapping copy).
std::string BadValue(std::string_view problem, std::string_view variable, std::string_view value,
                     std::string_view accepted) {
    std::string line(problem);
    line += ' ';
    line += variable;
    line += " '";
    line += value;
    line += "': use ";
    line += accepted;
    return line;
}

}  // namespace

LinkEnvironment ReadLinkEnvironment() {
    LinkEnvironment environment;
    const std::string_view link = Variable("KRDTL_LINK");
    if (link == "sim") {
        environment.simulated = true;
        return environment;
    }
    // Only an empty value or "usb" gets past here, and "sim" has already returned without
    // KRDTL_USB_ID being read.
    if (!link.empty() && link != "usb") {
        environment.error = BadValue("unknown", "KRDTL_LINK", link, "sim or usb");
        return environment;
    }
    const std::string_view id = Variable("KRDTL_USB_ID");
    // An empty id takes the default without parsing. A value that does not parse leaves `wanted`
    // false.
    const auto wanted =
        id.empty() ? corvexusb::kDefaultUsbDeviceId : corvexusb::ParseUsbDeviceId(id);
    if (!wanted) {
        const std::string accepted =
            "vvvv:pppp, the vendor and product id in hexadecimal (such as " +
            corvexusb::FormatUsbDeviceId(corvexusb::kDefaultUsbDeviceId) + ")";
        environment.error = BadValue("malformed", "KRDTL_USB_ID", id, accepted);
        return environment;
    }
    // The stored id is formatted again from its parsed value, not copied from the variable.
    environment.usbDeviceId = corvexusb::FormatUsbDeviceId(*wanted);
    return environment;
}
