// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/utsname.h>

#include "trace/TraceFile.h"

namespace trace {

// Joins uname's system name, release and machine with spaces, or gives "unknown" when the call
// fails.
std::string SystemName() {
  utsname name{};
  if (::uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace trace
