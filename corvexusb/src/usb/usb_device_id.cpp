/*
 * Converts between a USB vendor and product id pair and its "vvvv:pppp" text, and reads the pair
 * from KRDTL_USB_ID. Parsing splits the text at the first colon and checks each half with
 * ParseHexId.
 */
#include "usb/usb_device_id.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace corvexusb {
namespace {

constexpr std::size_t kMaxIdDigits = 4;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One to four hexadecimal digits and nothing else.
std::optional<std::uint16_t> ParseHexId(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxIdDigits) {
        return std::nullopt;
    }
    // from_chars stops at the first non-digit without failing, so without this loop "1g" would
    // parse as 1. Four digits fit in 16 bits, so the conversion below cannot overflow.
    for (const char c : digits) {
        if (!IsHexDigit(c)) {
            return std::nullopt;
        }
    }
    std::uint16_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

}  // namespace

std::optional<UsbDeviceId> ParseUsbDeviceId(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto vendor = ParseHexId(text.substr(0, colon));
    // Text with a second colon, such as "12:34:56", leaves "34:56" here, which the digit check
    // rejects.
    const auto product = ParseHexId(text.substr(colon + 1));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return UsbDeviceId{*vendor, *product};
}

std::string FormatUsbDeviceId(UsbDeviceId id) {
    char text[sizeof "vvvv:pppp"];
    std::snprintf(text, sizeof text, "%04x:%04x", unsigned{id.vendor}, unsigned{id.product});
    return text;
}

std::optional<UsbDeviceId> UsbDeviceIdFromEnvironment() {
    const char* text = std::getenv("KRDTL_USB_ID");
    if (text == nullptr || *text == '\0') {
        return kDefaultUsbDeviceId;
    }
    return ParseUsbDeviceId(text);
}

}  // namespace corvexusb
