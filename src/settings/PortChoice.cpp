// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PortChoice.h"

#include "settings/PortAlias.h"
#include "settings/SettingsFile.h"

namespace settings {

std::vector<std::string> PlainPortList() {
  std::vector<std::string> list;
  list.reserve(128);
  for (int n = 1; n <= 128; ++n) list.push_back("COM" + std::to_string(n));
  return list;
}

int RememberedPortIndex(const std::vector<std::string>& entries, const std::string& name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].compare(0, name.size(), name) == 0) return static_cast<int>(i);
  }
  // COM1 remembered, /dev/ttyS0 detected (or the other way round): the same port.
  if (const auto alias = PortAlias(name)) {
    // Whole port names are compared here, not prefixes: the alias COM1 must not pick "COM10:
    // Serial1" in a list without COM1.
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (PortNameFromListText(entries[i]) == *alias) return static_cast<int>(i);
  }
  return -1;
}

int IndexOfSamePort(const std::vector<std::string>& entries, const std::string& chosen) {
  // An empty choice would otherwise match an entry whose port name is empty.
  if (chosen.empty()) return -1;
  // The whole list is searched for identical text first, as entries may differ only after the
  // colon.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == chosen) return static_cast<int>(i);
  // "COM3: Serial1" still finds "COM3: Serial2", since both cut to COM3.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (PortNameFromListText(entries[i]) == PortNameFromListText(chosen))
      return static_cast<int>(i);
  return -1;
}

}  // namespace settings
