// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file operations behind ReadSettings and WriteSettings, as a seam: tests put a
// failure at a chosen write, or keep the file in memory.
#include <functional>
#include <string>

#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"

namespace settings {

struct SettingsStore {
  std::function<FileContents(const std::string& path)> read;
  std::function<bool(const std::string& path, const std::string& bytes)> replace;
};

// The real file system: ReadFileBytes and ReplaceFileAtomically.
SettingsStore SystemSettingsStore();

AppSettings ReadSettings(const std::string& path, const SettingsStore& store);
bool WriteSettings(const std::string& path, const AppSettings& values, const SettingsStore& store);

}  // namespace settings
