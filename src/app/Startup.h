#pragma once
// The program from its first to its last step: the application object, the window, the
// settings applied at start-up and stored at close, and the port list.
#include <string>

// Runs the program; returns its exit code, always 0. An error that escapes start-up or
// the event loop is shown in a message box before the program ends.
int RunApplication(int argc, char** argv);

// Start-up only: places the window, sets the detection box, fills the port list and
// selects the remembered port, from the settings file.
void LoadSettings();
// At close: stores the window position, the detection box and the chosen port name. A
// file that cannot be written is reported; the window closes all the same.
void SaveSettings();
// Empties the port list and fills it with the detected ports when the detection box is
// ticked, else (or when detection finds nothing, after telling the user) with COM1 to
// COM128. Selects nothing and leaves the detection box as it is.
void FillPortList();

// The settings file in use.
std::string SettingsPath();
// Makes the settings file the given one instead of the one found beside the executable
// (tests); an empty path restores the usual choice.
void OverrideSettingsPath(std::string path);
