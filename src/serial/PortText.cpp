// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortText.h"

#include <cctype>

namespace serial {
namespace {

// Gets from a list entry to a path that can be opened: DeviceNameFromPortText cuts out the name
// with its colon, and the path function of either platform drops that colon before it looks at the
// name.
std::string WithoutTrailingColon(const std::string& name) {
  if (!name.empty() && name.back() == ':') return name.substr(0, name.size() - 1);
  return name;
}

bool IsComPrefix(const std::string& name) {
  return name.size() > 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'M';
}

}  // namespace

std::string DeviceNameFromPortText(const std::string& portText) {
  const auto colon = portText.find(':');
  if (colon == std::string::npos) return portText;
  return portText.substr(0, colon + 1);
}

std::optional<std::string> PosixDevicePath(const std::string& deviceName) {
  const std::string name = WithoutTrailingColon(deviceName);
  if (!name.empty() && name.front() == '/') return name;
  if (!IsComPrefix(name)) return std::nullopt;
  const std::string digits = name.substr(3);
  // IsComPrefix wants more than three characters, so digits has at least one and front() is valid.
  // At most three digits keep number below 1000, so it cannot overflow.
  if (digits.size() > 3 || digits.front() == '0') return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 256) return std::nullopt;
  // COM names count from 1, ttyS nodes from 0: "COM1:" gives /dev/ttyS0 and COM256 gives
  // /dev/ttyS255.
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::string Win32DevicePath(const std::string& deviceName) {
  const std::string name = WithoutTrailingColon(deviceName);
  if (name.empty()) return name;
  return "\\\\.\\" + name;
}

}  // namespace serial
