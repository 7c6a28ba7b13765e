// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four values the program remembers between runs, in a profile (INI) file.
#include <string>

#include "settings/SettingsPlace.h"  // where the file lives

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
// text when it has none. "COM3: Serial1" -> "COM3", "COM12" -> "COM12", "" -> "". It names
// the port for the settings file and the list; the device opened keeps the colon
// (serial::DeviceNameFromPortText), as a Win32 device name may carry one.
std::string PortNameFromListText(const std::string& listText);

}  // namespace settings
