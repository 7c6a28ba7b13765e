#include "win32/AppFolder.h"

#include <windows.h>

#include "settings/SettingsFile.h"

namespace win32ui {
namespace {

std::string Utf8(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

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
  return Utf8(folder) + "\\phone-contrast";
}

std::string SettingsPath() {
  return settings::ChooseSettingsPath(settings::ExecutablePath(), UserSettingsFolder());
}

}  // namespace win32ui
