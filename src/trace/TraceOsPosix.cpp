// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>

#include "trace/TraceFile.h"
#include "trace/TraceOs.h"

namespace trace {

// Opens the trace file through the C library and builds the system's name from uname. A failed
// open returns null and leaves the errno text in reason.
std::FILE* CreateTraceFile(const std::string& path, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) reason = std::strerror(errno);
  return file;
}

std::string SystemName() {
  utsname name{};
  if (::uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace trace
