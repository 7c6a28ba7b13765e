// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsPlace.h"

#include <cctype>

#include "settings/SettingsFile.h"
#include "settings/SettingsPlatform.h"
#include "settings/SettingsStore.h"

namespace settings {
namespace {

// Start of the file name: after the last separator. Both '/' and '\' count, so that a
// Windows path is cut right on either OS.
size_t FileNameStart(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// The file in dir, joined with the separator dir itself uses ('\\' only when it has no '/').
std::string InFolder(std::string dir, const std::string& fileName) {
  const char separator =
      dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos ? '\\' : '/';
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir.back() != separator) dir += separator;
  return dir + fileName;
}

// The disk, but a file that does not exist yet reads as the seed file does. Only a seed
// read whole counts: one that cannot be read gives an empty start, not a refusal.
SettingsStore SeededStore(const std::string& seedFrom) {
  SettingsStore store = SystemSettingsStore();
  if (seedFrom.empty()) return store;
  store.read = [seedFrom](const std::string& path) {
    FileContents file = ReadFileBytes(path);
    if (file.state != FileContents::State::Missing) return file;
    FileContents seed = ReadFileBytes(seedFrom);
    return seed.state == FileContents::State::Read ? seed : file;
  };
  return store;
}

}  // namespace

std::string SettingsPathForExecutable(const std::string& executablePath) {
  const size_t dot = executablePath.rfind('.');
  if (dot == std::string::npos || dot < FileNameStart(executablePath)) {
    return executablePath + ".INI";
  }
  return executablePath.substr(0, dot) + ".INI";
}

SettingsPlace ChooseSettingsPlace(const std::string& besidePath, bool besideReplaceable,
                                  const std::string& userConfigDir, bool installed) {
  // Installed with no user folder: the file beside is read, and a save is refused.
  if (installed && userConfigDir.empty()) return {{}, besidePath, {}};
  if (userConfigDir.empty()) return {besidePath, {}, {}};
  const std::string user = InFolder(userConfigDir, besidePath.substr(FileNameStart(besidePath)));
  if (installed) return {user, besidePath, {}};
  if (besideReplaceable) return {besidePath, {}, user};
  return {user, besidePath, besidePath};
}

bool IsInstalledProgram(const std::string& executablePath,
                        const std::vector<std::string>& systemFolders) {
  const auto folded = [](std::string text) {
    for (char& c : text) {
      if (c == '\\') c = '/';
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  const std::string program = folded(executablePath);
  const size_t name = program.rfind('/');
  if (name != std::string::npos) {
    const std::string folder = program.substr(0, name);
    if (folder.substr(folder.rfind('/') + 1) == "bin") return true;  // npos + 1 is 0
  }
  for (const std::string& system : systemFolders) {
    const std::string prefix = folded(system);
    if (!prefix.empty() && prefix != "/" && program.size() > prefix.size() &&
        program.starts_with(prefix) && program[prefix.size()] == '/')
      return true;
  }
  return false;
}

SettingsPlace FindSettingsPlace(const std::string& executablePath,
                                const std::string& userConfigDir) {
  const std::string beside = SettingsPathForExecutable(executablePath);
  return ChooseSettingsPlace(beside, CanReplaceFile(beside), userConfigDir,
                             IsInstalledProgram(executablePath, SystemProgramFolders()));
}

bool FallbackIsNewer(const SettingsPlace& place) {
  if (place.fallback.empty()) return false;
  const auto fallback = LastWritten(place.fallback);
  const auto inUse = LastWritten(place.path);
  // A file in use that does not exist yet is filled from its seed, which may be the
  // fallback itself: the same values either way.
  return fallback && inUse && *fallback > *inUse;
}

AppSettings ReadSettings(const SettingsPlace& place) {
  if (FallbackIsNewer(place)) return ReadSettings(place.fallback, SystemSettingsStore());
  return ReadSettings(place.path, SeededStore(place.seedFrom));
}

Saved WriteSettings(const SettingsPlace& place, const AppSettings& values) {
  if (WriteSettings(place.path, values, SeededStore(place.seedFrom))) return Saved::InPlace;
  if (!place.fallback.empty() && WriteSettings(place.fallback, values, SeededStore(place.path)))
    return Saved::InFallback;
  return Saved::Nowhere;
}

std::string CannotWriteMessage(const std::string& path) {
  return "The settings file cannot be written: " + path;
}

std::string CannotWriteMessage(const std::string& path, const std::string& otherPath) {
  return CannotWriteMessage(path) + " nor " + otherPath;
}

std::string CannotWriteMessage(const SettingsPlace& place) {
  if (place.fallback.empty()) return CannotWriteMessage(place.path);
  return CannotWriteMessage(place.path, place.fallback);
}

std::string SavedInFallbackMessage(const SettingsPlace& place) {
  return "The settings file cannot be replaced now (another program may hold it): " +
         place.path + "\nThe settings were saved to " + place.fallback +
         ", which the program reads while it is the newer file.";
}

}  // namespace settings
