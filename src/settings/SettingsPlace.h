// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the settings file lives. Beside the program when its folder can take our atomic
// replace; otherwise in the user's configuration folder, which starts from the file
// beside the program, if there is one. A save that the chosen file refuses goes to the
// other place, so the user is told only when neither can be written.
#include <string>
#include <vector>

namespace settings {

struct AppSettings;

struct SettingsPlace {
  std::string path;           // the settings file in use: read at start-up, written at close
  std::string seedFrom = {};  // read in its stead while path does not exist yet; empty: none
  std::string fallback = {};  // written at close when path cannot be; empty: none
};

// The executable's path with its extension (from the last '.' of the file name on)
// replaced by ".INI", or ".INI" appended when the file name has none.
std::string SettingsPathForExecutable(const std::string& executablePath);

// The place, from what is known of the file beside the executable (besidePath is
// SettingsPathForExecutable's result): beside it when that file can be replaced, else
// the same file name in userConfigDir, started from the file beside. An empty
// userConfigDir keeps the file beside the executable, with no fallback. An installed
// program never writes beside itself, whatever its rights (root may write /usr/bin, and
// a file left there outlives the package): always the user's file, started from the one
// beside, with no fallback there.
SettingsPlace ChooseSettingsPlace(const std::string& besidePath, bool besideReplaceable,
                                  const std::string& userConfigDir, bool installed = false);

// True for an installed program: its file lies in a folder named "bin" (the layout of
// every install prefix, /usr/bin, /usr/local/bin, ~/.local/bin, a package's staging
// tree) or under one of systemFolders (/usr, /opt; Program Files on Windows). Letter
// case and the kind of separator do not count. A build tree or an unpacked zip in the
// user's folders is a portable copy.
bool IsInstalledProgram(const std::string& executablePath,
                        const std::vector<std::string>& systemFolders);

// ChooseSettingsPlace for the running executable's file, looked at on the disk (and
// IsInstalledProgram with the OS's SystemProgramFolders). Creates nothing.
SettingsPlace FindSettingsPlace(const std::string& executablePath,
                                const std::string& userConfigDir);

// True when start-up reads place.fallback: a save went there because the file in use was
// held (antivirus, the search indexer, a synced folder), and it is newer than that file.
// Otherwise the next start would bring back the values from before that save.
bool FallbackIsNewer(const SettingsPlace& place);

// ReadSettings of the newer of place.path and place.fallback (FallbackIsNewer), or of
// place.seedFrom while place.path does not exist.
AppSettings ReadSettings(const SettingsPlace& place);

enum class Saved {
  InPlace,     // in place.path
  InFallback,  // place.path refused them; place.fallback took them
  Nowhere,
};

// WriteSettings to place.path; when that fails, to place.fallback. A file that does not
// exist yet starts as a copy of the one it is filled from (place.seedFrom for place.path,
// place.path for the fallback), so lines the program does not know move with it.
Saved WriteSettings(const SettingsPlace& place, const AppSettings& values);

// The running executable's full path (per OS).
std::string ExecutablePath();

// The user's folder for this program's settings (per OS): $XDG_CONFIG_HOME/phone-contrast
// or ~/.config/phone-contrast on POSIX, as Qt's AppConfigLocation names it there;
// %APPDATA%\phone-contrast on Windows. Empty when the OS names no such folder.
std::string UserConfigFolder();

// The text of the message shown when the file cannot be written.
std::string CannotWriteMessage(const std::string& path);
// The same, naming both places when a save went to neither.
std::string CannotWriteMessage(const std::string& path, const std::string& otherPath);
// The message for a place whose save failed: names the fallback too when it has one.
std::string CannotWriteMessage(const SettingsPlace& place);
// The message when the save went to place.fallback instead of place.path.
std::string SavedInFallbackMessage(const SettingsPlace& place);

}  // namespace settings
