// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PortAlias.h"

#include <charconv>

#include "serial/PortText.h"

namespace settings {

// A /dev/ttyS name is parsed here; a name that doesn't start with a slash goes to
// serial::PosixDevicePath for its device.
std::optional<std::string> PortAlias(const std::string& portName) {
  constexpr std::string_view kSerial = "/dev/ttyS";
  if (portName.starts_with(kSerial)) {
    const std::string_view digits = std::string_view(portName).substr(kSerial.size());
    // Digits only, no leading zero: the names the kernel gives.
    const bool plain = !digits.empty() && digits.size() <= 3 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos &&
                       (digits.size() == 1 || digits.front() != '0');
    int number = 0;
    if (!plain) return std::nullopt;
    // At most three digits get here, so the parse can't overflow and its result needs no check.
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // /dev/ttyS255 still gives COM256; /dev/ttyS256 gives nothing.
    if (number > 255) return std::nullopt;
    return "COM" + std::to_string(number + 1);
  }
  if (portName.empty() || portName.front() == '/') return std::nullopt;
  return serial::PosixDevicePath(portName);
}

}  // namespace settings
