// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <optional>

#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

namespace settings {
namespace {

// Maps the four settings to profile text and back, on bytes a SettingsStore reads and replaces.
// Reading looks up each key in one snapshot of the file; writing reads the file anew for each key.
// The overloads without a store work on the disk.
constexpr const char* kApplication = "Application";
constexpr const char* kComPort = "COMPort";
constexpr const char* kComPortSpaced = "COM Port";

int ReadInteger(const std::string& text, const char* section, const char* key, int fallback) {
  const std::optional<std::string> value = ini::FindValue(text, section, key);
  if (!value) return fallback;
  // Text that is no integer counts like a missing key: "12px" gives the fallback, not 12.
  return ini::ParseInteger(*value).value_or(fallback);
}

}  // namespace

SettingsStore SystemSettingsStore() {
  return SettingsStore{
      [](const std::string& path) { return ReadFileBytes(path); },
      [](const std::string& path, const std::string& bytes) {
        return ReplaceFileAtomically(path, bytes);
      },
  };
}

AppSettings ReadSettings(const std::string& path, const SettingsStore& store) {
  const FileContents file = store.read(path);
  const std::string& text = file.bytes;  // empty unless read: every value its default
  AppSettings s;
  s.top = ReadInteger(text, kApplication, "Top", s.top);
  s.left = ReadInteger(text, kApplication, "Left", s.left);
  // Each integer but 0 counts as on: "2" and "-1" give true.
  s.autodetect = ReadInteger(text, kComPort, "Autodetect", 1) != 0;
  // Only a missing key falls back to the default; a key with an empty value gives an empty name.
  s.portName = ini::FindValue(text, kComPortSpaced, "COMPortNumber").value_or(s.portName);
  return s;
}

AppSettings ReadSettings(const std::string& path) {
  return ReadSettings(path, SystemSettingsStore());
}

bool WriteSettings(const std::string& path, const AppSettings& values, const SettingsStore& store) {
  struct Entry {
    const char* section;
    const char* key;
    std::string value;
  };
  const Entry entries[] = {
      {kApplication, "Top", std::to_string(values.top)},
      {kApplication, "Left", std::to_string(values.left)},
      {kComPort, "Autodetect", values.autodetect ? "1" : "0"},
      {kComPortSpaced, "COMPortNumber", values.portName},
  };
  // Each key is one whole read-change-replace, so a failure leaves the keys before it
  // written, as the profile calls do.
  for (const Entry& e : entries) {
    // Read again for each key, so that SetValue starts from text that holds the keys already
    // written; reusing the first text would undo them.
    const FileContents file = store.read(path);
    // A file we cannot read would be replaced by our four lines alone: refuse instead.
    if (file.state == FileContents::State::Unreadable) return false;
    if (!store.replace(path, ini::SetValue(file.bytes, e.section, e.key, e.value))) return false;
  }
  return true;
}

bool WriteSettings(const std::string& path, const AppSettings& values) {
  return WriteSettings(path, values, SystemSettingsStore());
}

std::string PortNameFromListText(const std::string& listText) {
  // Without a ':' find gives npos, and substr(0, npos) is the whole text.
  return listText.substr(0, listText.find(':'));
}

}  // namespace settings
