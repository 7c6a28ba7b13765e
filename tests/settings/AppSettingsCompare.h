// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets tests compare whole AppSettings and print them when they differ.
#include <ostream>

#include "settings/SettingsFile.h"

namespace settings {
inline bool operator==(const AppSettings& a, const AppSettings& b) {
  return a.top == b.top && a.left == b.left && a.autodetect == b.autodetect &&
         a.portName == b.portName;
}
inline void PrintTo(const AppSettings& s, std::ostream* os) {
  *os << "{top " << s.top << ", left " << s.left << ", autodetect " << s.autodetect
      << ", port \"" << s.portName << "\"}";
}
}  // namespace settings
