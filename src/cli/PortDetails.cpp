// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortDetails.h"

#include <algorithm>
#include <sstream>

#include "serial/PortText.h"

namespace cli {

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
  return path && std::find(consoles.begin(), consoles.end(), *path) != consoles.end();
}

}  // namespace cli
