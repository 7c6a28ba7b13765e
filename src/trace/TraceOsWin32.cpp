// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "trace/TraceFile.h"

namespace trace {

std::string SystemName() {
  // GetVersion answers as the manifest allows; the build number is what tells systems apart.
  const DWORD version = GetVersion();
  return "Windows " + std::to_string(LOBYTE(LOWORD(version))) + "." +
         std::to_string(HIBYTE(LOWORD(version))) + " build " +
         std::to_string(version < 0x80000000 ? HIWORD(version) : 0);
}

}  // namespace trace
