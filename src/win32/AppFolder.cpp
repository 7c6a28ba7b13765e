#include "win32/AppFolder.h"

#include <windows.h>
#include <shlobj.h>

#include "settings/SettingsFile.h"

namespace win32ui {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace

std::string UserSettingsFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  const std::string appData = Utf8(folder);
  return appData.empty() ? std::string() : appData + "\\phone-contrast";
}

std::string SettingsPath() {
  return settings::ChooseSettingsPath(settings::ExecutablePath(), UserSettingsFolder());
}

}  // namespace win32ui
