#pragma once
// The user's folders, as UTF-8 paths for the settings module.
#include <string>

namespace win32ui {

// %APPDATA%\phone-contrast: where the settings go when the program's own folder cannot
// be written. Empty when Windows names no such folder.
std::string UserSettingsFolder();

// The settings file in use: beside the .exe, or in UserSettingsFolder().
std::string SettingsPath();

}  // namespace win32ui
