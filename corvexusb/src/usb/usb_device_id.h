// Which USB device the "usb" backend looks for: its vendor and product id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvexusb {

struct UsbDeviceId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool operator==(const UsbDeviceId&) const = default;
};

// The ids looked for when KRDTL_USB_ID is unset or empty: the pair KRD-TL devices carry while
// they have no ids of their own (a vendor id of the range used for prototypes). A device with
// other ids is reached by naming them in KRDTL_USB_ID.
inline constexpr UsbDeviceId kDefaultUsbDeviceId{0x1209, 0x000D};

// Parses "vvvv:pppp": two hexadecimal numbers of one to four digits each, in either case.
// Returns nothing for any other text (blanks, signs, prefixes, a missing part, more digits).
std::optional<UsbDeviceId> ParseUsbDeviceId(std::string_view text);

// "vvvv:pppp" in four lower-case hexadecimal digits each, as lsusb and udev rules write them.
std::string FormatUsbDeviceId(UsbDeviceId id);

// The ids KRDTL_USB_ID names; kDefaultUsbDeviceId when it is unset or empty. Returns nothing when
// it holds something else, so that a mistyped value finds no device rather than another one.
std::optional<UsbDeviceId> UsbDeviceIdFromEnvironment();

}  // namespace corvexusb
