// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells one serial port from another beyond its list entry: a USB adapter's ids,
// serial number and maker, and whether the system's console is on the port (a port the
// tool must never probe unasked: its bytes would go to the console).
#include <optional>
#include <string>
#include <vector>

#include "serial/PortList.h"

namespace cli {

struct PortDetails {
  std::string device;  // as the entry names it: /dev/ttyUSB0, COM3
  std::optional<std::string> vendorId;   // four lower-case hex digits
  std::optional<std::string> productId;
  std::optional<std::string> serialNumber;
  std::optional<std::string> manufacturer;
  bool console = false;
};

// The device paths of the consoles in the text of /proc/consoles ("ttyS0 -W- (EC p a)
// 4:64" -> /dev/ttyS0).
std::vector<std::string> ConsoleDevices(const std::string& procConsoles);

// Whether the entry's device is one of the consoles; "COM1" stands for /dev/ttyS0 here.
bool IsConsolePort(const std::string& entry, const std::vector<std::string>& consoles);

// This machine's consoles (Linux: /proc/consoles; none elsewhere).
std::vector<std::string> SystemConsoles();

// The details of the ports one scan found, each marked when a console is on it.
std::vector<PortDetails> DetailsOf(const std::vector<serial::DetectedPort>& ports,
                                   const std::vector<std::string>& consoles);

}  // namespace cli
