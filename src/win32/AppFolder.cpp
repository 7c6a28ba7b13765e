// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/AppFolder.h"

#include <windows.h>

#include "common/WinText.h"

namespace win32ui {

// From the environment Windows gives every user's process: asking the shell instead
// would load shell32 and its dependencies at every start, for a path needed only when the
// program's own folder cannot be written.
std::string UserSettingsFolder() {
  const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (size <= 1) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder.data(), size);
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return wintext::Utf8(folder) + "\\phone-contrast";
}

settings::SettingsPlace ProgramSettingsPlace() {
  return settings::FindSettingsPlace(settings::ExecutablePath(), UserSettingsFolder());
}

}  // namespace win32ui
