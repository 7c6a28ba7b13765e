// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Linux port discovery: what the kernel tells of each serial device, and the list entries
// made from it. The decisions are pure so that tables test them without hardware.
#include <filesystem>
#include <string>
#include <vector>

#include "serial/PortList.h"

namespace serial {

struct LinuxSerialDevice {
  std::string path;        // /dev/ttyUSB0
  std::string kernelName;  // ttyUSB0
  std::string product;     // the USB product string or similar, may be empty
  std::string driver;      // name of the driver bound to the device, may be empty
  std::string uartType;    // sysfs "type" of a UART ("0": no UART behind it), else empty

  friend bool operator==(const LinuxSerialDevice&, const LinuxSerialDevice&) = default;
};

// Every tty under <sysfsRoot>/class/tty that hangs on a device (consoles and ptys do not),
// ordered by kernel name. The product is that of the nearest USB device above the tty, if
// any; the product of a hub further up does not name the adapter.
std::vector<LinuxSerialDevice> ScanSerialDevices(const std::filesystem::path& sysfsRoot = "/sys");

// The kernel makes a ttyS node for every legacy UART slot, whether a chip answers there
// or not; such a placeholder reports the UART type 0 and cannot carry a byte.
bool IsPlaceholderUart(const LinuxSerialDevice& device);

// The product string, else the driver's name, else the kernel's name.
std::string DeviceDescription(const LinuxSerialDevice& device);

// One entry per device that is no placeholder, path + ": " + description, sorted.
std::vector<std::string> LinuxPortEntries(const std::vector<LinuxSerialDevice>& devices,
                                          const TextCompare& compare);

// Case-insensitive comparison in the user's locale.
TextCompare UserLocaleCompare();

}  // namespace serial
