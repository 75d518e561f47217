#pragma once
// Which device the link is open on, as the link library names it for KRDTL_DEVICE.

#include <string>

// The id of the device this process has open through the link library ("1-1.4", "sim"); empty
// when none is open or the library cannot say (also a library without cxListDevices). Touches
// no device. UI thread.
std::string OpenDeviceId();
