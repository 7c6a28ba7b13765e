// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readable failures instead of the structs' bytes, the same in every test of the port
// list (GoogleTest picks one printer per type for the whole program).
#include <optional>
#include <ostream>
#include <string>

#include "serial/PortDiscoveryLinux.h"

namespace serial {

inline std::string PrintedText(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string("none");
}

inline void PrintTo(const UsbDetails& usb, std::ostream* out) {
  *out << PrintedText(usb.vendorId) << ":" << PrintedText(usb.productId) << " serial "
       << PrintedText(usb.serialNumber) << " by " << PrintedText(usb.manufacturer);
}

inline void PrintTo(const DetectedPort& port, std::ostream* out) {
  *out << "{" << port.entry << ", ";
  PrintTo(port.usb, out);
  *out << "}";
}

inline void PrintTo(const LinuxSerialDevice& d, std::ostream* out) {
  *out << "{" << d.path << ", " << d.kernelName << ", \"" << d.product << "\", " << d.driver
       << ", \"" << d.uartType << "\", ";
  PrintTo(d.usb, out);
  *out << "}";
}

}  // namespace serial
