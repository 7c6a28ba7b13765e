// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program from its first to its last step: the application object, the window, the
// settings applied at start-up and stored at close, and the port list.

#include <functional>
#include <optional>
#include <string>

#include "app/AppCore.h"

// Runs the program; returns its exit code, always 0. An error that escapes start-up or
// the event loop is shown in a message box before the program ends. The host's parts
// (the detected ports, the settings file) come from host, asked once the application
// object exists; by default this machine's.
int RunApplication(int argc, char** argv);
int RunApplication(int argc, char** argv, const std::function<app::Host()>& host);

// This machine's parts: its serial ports, and the settings file beside the program or
// in the user's configuration folder. Needs the application object (its name).
app::Host PlatformHost();
