// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's own command-line options, read the same way by every window. A scan, not
// a full parser: Qt takes its own options (-platform, -style, ...) from the same line, so
// what the window does not know is only noted (WindowOptions::unknown), for the window to
// refuse once its toolkit has had its share.
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct WindowOptions {
  // --port DEVICE: a port the list may not show (a virtual phone's pseudo-terminal,
  // /dev/rfcomm0), offered and selected for this run.
  std::optional<std::string> port;
  // --trace FILE: every exchange with the port, every status and every box, to FILE.
  std::optional<std::string> trace;
  bool help = false;     // --help, -h
  bool version = false;  // --version
  // Set when the line cannot be followed (a value option without its value): what to tell
  // the user. The window then opens nothing.
  std::optional<std::string> error;
  // The first argument that is none of the above (a misspelt option, a stray word): what
  // to tell the user. The Win32 window refuses it at once; the Qt window only once Qt has
  // taken its own options from the line, as they are no mistake.
  std::optional<std::string> unknown;

  bool operator==(const WindowOptions&) const = default;
};

// "--port DEVICE" and "--port=DEVICE" alike. In the first form the next argument is the
// value unless it starts with "-": "--trace --port COM1" is a trace without its file and a
// port, never a trace file called "--port" (a name that starts with "-" takes the "="
// form). A value option given twice keeps its first value.
WindowOptions ReadWindowOptions(int argc, const char* const* argv);

// What "--help" or "--version" print, when one is given: the program shows it and ends
// before it opens a window, so both work without a display. toolkitNote: a paragraph on
// the options the window's toolkit takes besides, added at the end.
std::optional<std::string> HelpOrVersionText(const WindowOptions& options,
                                             std::string_view toolkitNote = {});

}  // namespace app
