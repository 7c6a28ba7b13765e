// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the text of a port list entry to the name of the device to open.
#include <optional>
#include <string>

namespace serial {

// The text up to and including its first ':', or the whole text when it has none.
// "COM1: Serial0" -> "COM1:", "COM5" -> "COM5", "COM1: a:b" -> "COM1:".
std::string DeviceNameFromPortText(const std::string& portText);

// The POSIX device path for a device name: a trailing ':' is dropped; "COMn" (any letter
// case, n = 1..256, no sign or leading zero) is /dev/ttyS<n-1>; a name starting with '/'
// is a path. Anything else names no device.
std::optional<std::string> PosixDevicePath(const std::string& deviceName);

// The Win32 path for a device name: the trailing ':' dropped and the "\\.\" prefix put in
// front, so that COM10 and above open too. Empty for an empty name.
std::string Win32DevicePath(const std::string& deviceName);

}  // namespace serial
