// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <vector>

#include "backup/BlockArchive.h"
#include "common/WinText.h"

namespace backup {

// %LOCALAPPDATA%: the blocks belong to this machine's phones, they need not roam.
std::string DefaultBlockFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size())
      return wintext::Utf8(std::wstring_view(buffer.data(), length)) + "\\phone-contrast\\blocks";
    buffer.resize(length);
  }
}

}  // namespace backup
