#pragma once
// The four values the program remembers between runs, in a profile (INI) file.
#include <string>

namespace settings {

struct AppSettings {
  int top = 100;                 // [Application] Top
  int left = 100;                // [Application] Left
  bool autodetect = true;        // [COMPort] Autodetect
  std::string portName = "COM1"; // [COM Port] COMPortNumber
};

// Reads the four values; a missing file, section or key, or a value that is no integer,
// gives the default. Never writes, never fails.
AppSettings ReadSettings(const std::string& path);

// Writes Top, Left, Autodetect and COMPortNumber in this order, each replacing its key
// and leaving every other line of the file as it was. Each key is written by an atomic
// replace of the file. Stops at the first key that cannot be written (the keys before it
// stay written) and returns false.
bool WriteSettings(const std::string& path, const AppSettings& values);

// The port name stored for a port list text: the text before its first ':', or the whole
// text when it has none. "COM3: Serial1" -> "COM3", "COM12" -> "COM12", "" -> "".
std::string PortNameFromListText(const std::string& listText);

// The executable's path with its extension (from the last '.' of the file name on)
// replaced by ".INI", or ".INI" appended when the file name has none.
std::string SettingsPathForExecutable(const std::string& executablePath);

// Where the settings file lives: beside the executable; when that folder cannot be
// written and no file exists there yet (an installed program), in fallbackDir (the
// user's configuration folder) under the same file name.
std::string ChooseSettingsPath(const std::string& executablePath, const std::string& fallbackDir);

// The decision of ChooseSettingsPath, given what it found out about the place beside the
// executable (besidePath is SettingsPathForExecutable's result). An empty fallbackDir
// keeps the file beside the executable.
std::string ChooseSettingsPlace(const std::string& besidePath, bool fileExistsBeside,
                                bool folderWritable, const std::string& fallbackDir);

// The running executable's full path (per OS).
std::string ExecutablePath();

// The text of the message shown when the file cannot be written.
std::string CannotWriteMessage(const std::string& path);

}  // namespace settings
