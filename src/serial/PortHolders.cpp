// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortHolders.h"

namespace serial {

// Turns a list of device holders into one line of text, and decides whether two device identities
// mean the same device.
std::string HoldersText(const std::vector<PortHolder>& holders) {
  std::string text;
  for (const PortHolder& holder : holders) {
    if (!text.empty()) text += ", ";
    const std::string process = "process " + std::to_string(holder.pid);
    if (holder.name.empty()) {
      text += process;
      continue;
    }
    for (const char c : holder.name) {
      // Where char is signed, a UTF-8 byte from 0x80 up would be negative, compare below 0x20 and
      // turn into '?'.
      const auto byte = static_cast<unsigned char>(c);
      text += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    text += " (" + process + ")";
  }
  return text;
}

bool SameDevice(const DeviceIdentity& asked, const DeviceIdentity& open) {
  if (asked.device != open.device) return false;
  return !asked.pseudoTerminal || asked.fileSystem == open.fileSystem;
}

}  // namespace serial
