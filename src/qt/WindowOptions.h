// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's own command-line options. A scan, not a full parser: Qt takes its own
// options (-platform, -style, ...) from the same line, and whatever the window does not
// know is left to Qt rather than refused.
#include <optional>
#include <string>

// The device of "--port DEVICE" or "--port=DEVICE" among the arguments, if given: a port
// the list may not show (a virtual phone's pseudo-terminal, /dev/rfcomm0), offered and
// selected for this run.
std::optional<std::string> PortOption(int argc, const char* const* argv);

// What "--help"/"-h" or "--version" print, when one is given: the program prints it and
// ends before it opens a window, so both work without a display.
std::optional<std::string> HelpOrVersionText(int argc, const char* const* argv);
