// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortList.h"

#include <algorithm>

namespace serial {
// Makes the texts of the port list and hands them on: PlatformPorts scans, PortEntries keeps only
// the text of each port, and ListPorts appends the result to the caller's list.
std::string BuildPortEntry(const RegistryPortValue& value) {
  // substr throws when its start lies past the end, so a name shorter than eight characters must
  // not reach it.
  const std::string device = value.name.size() > 8 ? value.name.substr(8) : std::string();
  return value.data + ": " + device;
}

std::string BuildDevicePortEntry(const std::string& devicePath, const std::string& description) {
  return devicePath + ": " + description;
}

void SortPortEntries(std::vector<std::string>& entries, const TextCompare& compare) {
  // The sort needs a strict less-than, so texts that compare as 0 count as neither before the
  // other.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

std::vector<std::string> PortEntries(const std::vector<DetectedPort>& ports) {
  std::vector<std::string> entries;
  for (const DetectedPort& port : ports) entries.push_back(port.entry);
  return entries;
}

std::vector<std::string> PlatformPortEntries() { return PortEntries(PlatformPorts()); }

void ListPorts(std::vector<std::string>& list,
               const std::function<std::vector<std::string>()>& detect) {
  const std::vector<std::string> entries = detect();
  list.insert(list.end(), entries.begin(), entries.end());
}

}  // namespace serial
