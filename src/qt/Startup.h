#pragma once
// The program from its first to its last step: the application object, the window, the
// settings applied at start-up and stored at close, and the port list.
#include <string>

#include "settings/SettingsPlace.h"

// Runs the program; returns its exit code, always 0. An error that escapes start-up or
// the event loop is shown in a message box before the program ends.
int RunApplication(int argc, char** argv);

// The settings file in use, and where a save goes when it cannot be written.
settings::SettingsPlace CurrentSettingsPlace();
// Makes the settings file the given one instead of the one found beside the executable
// (tests); an empty path restores the usual choice.
void OverrideSettingsPath(std::string path);
