// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortDetails.h"

#include <algorithm>
#include <sstream>

#include "cli/Report.h"
#include "serial/PortText.h"

namespace cli {

// Joins what a port scan found with the question whether a system console sits on each port.
// ConsoleDevices turns the kernel's console text into device paths, skipping blank lines;
// IsConsolePort brings a port entry to the same path form and looks it up among them. DetailsOf
// puts both together, one result per scanned port in the scan's order.
std::vector<std::string> ConsoleDevices(const std::string& procConsoles) {
  std::vector<std::string> devices;
  std::istringstream lines(procConsoles);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name) devices.push_back("/dev/" + name);
  }
  return devices;
}

bool IsConsolePort(const std::string& entry, const std::vector<std::string>& consoles) {
  const auto path = serial::PosixDevicePath(serial::DeviceNameFromPortText(entry));
  // An entry that yields no POSIX path counts as no console.
  return path && std::find(consoles.begin(), consoles.end(), *path) != consoles.end();
}

std::vector<PortDetails> DetailsOf(const std::vector<serial::DetectedPort>& ports,
                                   const std::vector<std::string>& consoles) {
  std::vector<PortDetails> details;
  for (const serial::DetectedPort& port : ports) {
    details.push_back({DeviceOf(port.entry), port.usb.vendorId, port.usb.productId, port.usb.serialNumber,
                       port.usb.manufacturer, IsConsolePort(port.entry, consoles)});
  }
  return details;
}

}  // namespace cli
