#pragma once
// The attached devices as the link library lists them, and how krdtl words them.

#include <optional>
#include <string>
#include <vector>

#include "CorvexUsb.h"

// Whether the link library in use has cxListDevices (another build of the five functions may not).
bool CanListDevices();

// The matching devices attached now (see cxListDevices); nothing when the library cannot look.
std::optional<std::vector<CxDeviceInfo>> ListDevices(bool probe);

// Whether the user may open `device`, and if not why and what to do: "ok", or a reason with
// its fix.
std::string AccessText(const CxDeviceInfo& device);

// One line of `krdtl list`, without its line feed: id, serial number ("-" without one),
// vendor:product id, product ("-" without one) and AccessText, separated by tabs.
std::string ListLine(const CxDeviceInfo& device);
