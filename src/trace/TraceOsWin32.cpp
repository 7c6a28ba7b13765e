// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "common/WinText.h"
#include "trace/TraceFile.h"
#include "trace/TraceOs.h"

namespace trace {

std::FILE* CreateTraceFile(const std::string& path, std::string& reason) {
  const auto wide = wintext::WideExact(path);
  if (!wide || wide->empty()) {
    reason = "not a usable path";
    return nullptr;
  }
  std::FILE* file = _wfopen(wide->c_str(), L"wb");
  if (!file) reason = std::strerror(errno);
  return file;
}

std::string SystemName() {
  // GetVersion answers as the manifest allows; the build number is what tells systems apart.
  const DWORD version = GetVersion();
  return "Windows " + std::to_string(LOBYTE(LOWORD(version))) + "." +
         std::to_string(HIBYTE(LOWORD(version))) + " build " +
         std::to_string(version < 0x80000000 ? HIWORD(version) : 0);
}

}  // namespace trace
