// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowOptions.h"

#include <array>
#include <string_view>

#include "Version.h"

namespace app {
namespace {

// Scans the window's command line once into a WindowOptions and words the answer to --help or
// --version. The two options that take a value are rows of a table, each pointing at the member it
// fills, so one loop handles both spellings of both options and hands what it finds to Take. The
// scan doesn't stop at a mistake: the first error and the first unknown argument are noted as
// ready messages while later arguments are still read.
struct ValueOption {
  std::string_view name;
  std::optional<std::string> WindowOptions::*value;
  std::string_view placeholder;
};

constexpr std::array<ValueOption, 2> kValueOptions{{
    {"--port", &WindowOptions::port, "DEVICE"},
    {"--trace", &WindowOptions::trace, "FILE"},
}};

// An empty value counts as none, so "--port=" and "--port" at the end of the line give the same
// message. This test comes before the slot is looked at: a repeated option without a value is an
// error even when its first value was good.
void Take(WindowOptions& options, const ValueOption& option, std::optional<std::string> value) {
  if (!value || value->empty()) {
    if (!options.error)
      options.error = std::string(option.name) + " needs a value: " + std::string(option.name) + " " +
                      std::string(option.placeholder);
    return;
  }
  auto& slot = options.*option.value;
  if (!slot) slot = std::move(value);
}

}  // namespace

WindowOptions ReadWindowOptions(int argc, const char* const* argv) {
  WindowOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The first of the two answers, as a scan that stops there would.
    const bool answered = options.help || options.version;
    // Worked out apart from answered, so a second --help, or --version after it, changes nothing
    // but is not reported as unknown either.
    bool known = arg == "--help" || arg == "-h" || arg == "--version";
    if ((arg == "--help" || arg == "-h") && !answered) options.help = true;
    if (arg == "--version" && !answered) options.version = true;
    for (const ValueOption& option : kValueOptions) {
      if (arg == option.name) {
        known = true;
        const bool valueFollows = i + 1 < argc && argv[i + 1][0] != '-';
        // The ++i uses up the value, so the outer loop doesn't take it for a stray word. arg still
        // views the option's own name, so the rest of the table is compared with that and not with
        // the value.
        Take(options, option, valueFollows ? std::optional<std::string>(argv[++i]) : std::nullopt);
      } else if (arg.size() > option.name.size() && arg.starts_with(option.name) &&
                 arg[option.name.size()] == '=') {
        known = true;
        // For "--port=COM3" the name has 6 characters, so the value starts at 7: "COM3".
        Take(options, option, std::string(arg.substr(option.name.size() + 1)));
      }
    }
    if (!known && !options.unknown) {
      options.unknown = (arg.starts_with('-') ? "unknown option: " : "unexpected argument: ") +
                        std::string(arg) +
                        " (the window takes --port DEVICE, --trace FILE, --help and --version)";
    }
  }
  return options;
}

std::optional<std::string> HelpOrVersionText(const WindowOptions& options, std::string_view toolkitNote) {
  if (options.help) {
    std::string text =
        "Usage: phone-contrast [--port DEVICE] [--trace FILE]\n"
        "Sets the display contrast of old mobile phones over a serial cable.\n"
        "\n"
        "Options:\n"
        "  -h, --help       print this help and exit\n"
        "  --version        print the version and exit\n"
        "  --port DEVICE    add DEVICE to the port list and select it, for this run only:\n"
        "                   a port the list does not show, such as a virtual phone's\n"
        "                   /dev/pts/N or a Bluetooth /dev/rfcomm0\n"
        "  --trace FILE     write every exchange with the port, every status and every\n"
        "                   message box to FILE as JSON Lines\n";
    if (!toolkitNote.empty()) text += "\n" + std::string(toolkitNote);
    return text;
  }
  if (options.version)
    return std::string("phone-contrast ") + PHONE_CONTRAST_VERSION + "\n" + PHONE_CONTRAST_LICENCE + "\n";
  return std::nullopt;
}

}  // namespace app
