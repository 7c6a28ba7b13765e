// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's folders, as UTF-8 paths for the settings module.
#include <string>

#include "settings/SettingsPlace.h"

namespace win32ui {

// %APPDATA%\phone-contrast: where the settings go when the program's own folder cannot
// be written. Empty when Windows names no such folder.
std::string UserSettingsFolder();

// The settings file in use (beside the .exe, or in UserSettingsFolder() started from the
// one beside it), and where a refused save goes.
settings::SettingsPlace ProgramSettingsPlace();

}  // namespace win32ui
