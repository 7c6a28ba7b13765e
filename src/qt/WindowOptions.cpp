// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/WindowOptions.h"

#include "Version.h"

// Walks the arguments from index 1, past the program name, and stops at the first port option in
// either form. A "--port" that ends the line has no value, matches neither form and is passed
// over.
std::optional<std::string> PortOption(int argc, const char* const* argv) {
  const std::string prefix = "--port=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string device;
    if (arg == "--port" && i + 1 < argc) {
      // The next argument is taken as it stands, even one that begins with a dash.
      device = argv[i + 1];
    } else if (arg.rfind(prefix, 0) == 0) {
      device = arg.substr(prefix.size());
    } else {
      continue;
    }
    // The first option found decides: with "--port= --port=/dev/ttyS0" the empty value gives
    // nothing and the second is not looked at.
    return device.empty() ? std::nullopt : std::optional<std::string>(device);
  }
  return std::nullopt;
}

std::optional<std::string> HelpOrVersionText(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value of an option is not an option of its own: "--trace --help" traces to a
    // file called --help.
    if (arg == "--port" || arg == "--trace") {
      // Steps over the value. If the option is the last argument, i passes argc and the loop
      // simply ends. "--port=DEVICE" is a single argument and needs no such step.
      ++i;
      continue;
    }
    if (arg == "--version")
      return std::string("phone-contrast ") + PHONE_CONTRAST_VERSION + "\n" + PHONE_CONTRAST_LICENCE + "\n";
    if (arg == "--help" || arg == "-h")
      return "Usage: phone-contrast [--port DEVICE] [--trace FILE]\n"
             "Sets the display contrast of old mobile phones over a serial cable.\n"
             "\n"
             "Options:\n"
             "  -h, --help       print this help and exit\n"
             "  --version        print the version and exit\n"
             "  --port DEVICE    add DEVICE to the port list and select it, for this run only:\n"
             "                   a port the list does not show, such as a virtual phone's\n"
             "                   /dev/pts/N or a Bluetooth /dev/rfcomm0\n"
             "  --trace FILE     write every exchange with the port, every status and every\n"
             "                   message box to FILE as JSON Lines\n"
             "\n"
             "Qt's own options, such as -platform NAME, are taken as well.\n";
  }
  return std::nullopt;
}
