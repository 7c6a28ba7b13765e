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
  UsbDetails usb;          // of the USB device the product comes from

  friend bool operator==(const LinuxSerialDevice&, const LinuxSerialDevice&) = default;
};

// Every tty under <sysfsRoot>/class/tty that hangs on a device (consoles and ptys do not),
// ordered by kernel name. The product, ids, serial number and maker are those of the
// nearest USB device above the tty, if any; a hub further up does not name the adapter.
std::vector<LinuxSerialDevice> ScanSerialDevices(const std::filesystem::path& sysfsRoot = "/sys");

// The kernel makes a ttyS node for every legacy UART slot, whether a chip answers there
// or not; such a placeholder reports the UART type 0 and cannot carry a byte.
bool IsPlaceholderUart(const LinuxSerialDevice& device);

// The product string, else the driver's name, else the kernel's name.
std::string DeviceDescription(const LinuxSerialDevice& device);

// One port per device that is no placeholder, its entry path + ": " + description, sorted
// by entry.
std::vector<DetectedPort> LinuxPorts(const std::vector<LinuxSerialDevice>& devices,
                                     const TextCompare& compare);

// The ports under a sysfs tree (the machine's own: "/sys"), sorted in the user's locale.
std::vector<DetectedPort> ScanPorts(const std::filesystem::path& sysfsRoot);

// Case-insensitive comparison in the user's locale (LC_COLLATE, LC_CTYPE of the
// environment); texts that are not valid there compare byte by byte after ASCII folding.
TextCompare UserLocaleCompare();

}  // namespace serial
