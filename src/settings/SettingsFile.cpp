#include "settings/SettingsFile.h"

#include <optional>

#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

namespace settings {
namespace {

constexpr const char* kApplication = "Application";
constexpr const char* kComPort = "COMPort";
constexpr const char* kComPortSpaced = "COM Port";

int ReadInteger(const std::string& text, const char* section, const char* key, int fallback) {
  const std::optional<std::string> value = ini::FindValue(text, section, key);
  if (!value) return fallback;
  return ini::ParseInteger(*value).value_or(fallback);
}

// Start of the file name: after the last separator. Both '/' and '\' count, so that a
// Windows path is cut right on either OS.
size_t FileNameStart(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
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
  s.autodetect = ReadInteger(text, kComPort, "Autodetect", 1) != 0;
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
  return listText.substr(0, listText.find(':'));
}

std::string SettingsPathForExecutable(const std::string& executablePath) {
  const size_t dot = executablePath.rfind('.');
  if (dot == std::string::npos || dot < FileNameStart(executablePath)) {
    return executablePath + ".INI";
  }
  return executablePath.substr(0, dot) + ".INI";
}

std::string ChooseSettingsPlace(const std::string& besidePath, bool fileExistsBeside,
                                bool folderWritable, const std::string& fallbackDir) {
  if (fileExistsBeside || folderWritable || fallbackDir.empty()) return besidePath;
  std::string dir = fallbackDir;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + besidePath.substr(FileNameStart(besidePath));
}

std::string ChooseSettingsPath(const std::string& executablePath, const std::string& fallbackDir) {
  const std::string beside = SettingsPathForExecutable(executablePath);
  const size_t nameStart = FileNameStart(beside);
  const std::string folder = nameStart == 0 ? std::string(".") : beside.substr(0, nameStart);
  const bool exists = ReadFileBytes(beside).state != FileContents::State::Missing;
  return ChooseSettingsPlace(beside, exists, IsDirectoryWritable(folder), fallbackDir);
}

std::string CannotWriteMessage(const std::string& path) {
  return "The settings file cannot be written: " + path;
}

}  // namespace settings
