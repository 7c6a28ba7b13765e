// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "Version.h"
#include "cli/ContrastValue.h"
#include "cli/ExitCodes.h"
#include "cli/WaitTime.h"
#include "cli/Verdict.h"

namespace cli {
namespace {

// The top of the large contrast range; the small one ends at 63.
constexpr int kHighestContrast = 127;

const char* const kDescription =
    "Sets the display contrast of an old mobile phone over its serial data cable. Connect "
    "the switched-off phone, run a command, and switch the phone on when asked: the tool "
    "brings it into service mode, does its work, and lets it go again.";

// The exit codes, then where the manual lies as this build installs it.
std::string Footer(const char* exitCodes) {
  return std::string(exitCodes) + "\nManual: " + PC_CLI_MANUAL + "\n";
}

void AddTraceOption(CLI::App& command, Options& options) {
  command.add_option("--trace", options.trace,
                     "Write every exchange with the port, status and message to FILE as JSON "
                     "Lines, for whoever helps you with the phone (see Manual below)")
      ->type_name("FILE");
}

void AddPhoneOptions(CLI::App& command, Options& options, std::optional<std::string>& waitText) {
  command.add_option("-p,--port", options.port,
                     "Serial port: a device such as /dev/ttyUSB0, a name such as COM1, or an "
                     "entry as 'ports' lists it. Default: the only port detected")
      ->type_name("PORT");
  command.add_option("-w,--wait", waitText,
                     "Give up when the phone has not answered the power-on probe this many "
                     "seconds after the start (30, 2.5, 90s or 2m). Once it took the boot "
                     "block, the tool carries on until the phone is let go. Default: wait as "
                     "long as it takes")
      ->type_name("SECONDS");
  command.add_flag("--json", options.json, "Print the result as one JSON object");
  CLI::Option* quiet = command.add_flag("-q,--quiet", options.quiet,
                                        "Print no status lines, only the result and errors");
  command.add_flag("-v,--verbose", options.verbose,
                   "Also print every exchange with the phone, byte for byte, on standard error")
      ->excludes(quiet);
  AddTraceOption(command, options);
  command.footer(Footer(kExitCodeHelp));
}

// What a value of each kind looks like, for "needs a value" in plain words.
std::string ValueExample(const std::string& typeName) {
  if (typeName == "PORT") return "a port such as /dev/ttyUSB0 or COM1";
  if (typeName == "SECONDS") return "a number of seconds such as 30";
  if (typeName == "FILE") return "a file name";
  return "a value";
}

// The parser's own words (its type names, "REQUIRED", "not expected") in the tool's.
std::string PlainProblem(const CLI::ParseError& error, const CLI::App& command,
                         const std::vector<std::string>& extras) {
  const std::string name = command.get_name();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && !extras.empty()) {
    const std::string& extra = extras.front();
    if (extra.size() > 1 && extra[0] == '-') return "unknown option '" + extra + "' for " + name;
    return "'" + extra + "' is more than " + name + " takes";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    for (const CLI::Option* option : command.get_options())
      if (std::string(error.what()).rfind(option->get_name() + ":", 0) == 0)
        return option->get_name() + " needs " + ValueExample(option->get_type_name()) + " after it";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) && name == "set")
    return "set needs the VALUE to show, such as 42 or 0x2A";
  if (dynamic_cast<const CLI::RequiredError*>(&error) && name == "restore")
    return "restore needs the FILE of a kept display block";
  return error.what();
}

}  // namespace

ParsedArguments ParseArguments(int argc, const char* const* argv) {
  Options options;
  std::string value;
  std::optional<std::string> waitText;  // checked once parsed, in plain words

  CLI::App app(kDescription, "phone-contrast-cli");
  app.set_version_flag("--version", std::string("phone-contrast-cli ") + PHONE_CONTRAST_VERSION +
                                        "\n" + PHONE_CONTRAST_LICENCE);
  app.require_subcommand(1);
  // Help in plain words: no "REQUIRED" beside VALUE, which the usage line shows anyway.
  app.get_formatter()->label("REQUIRED", "");
  app.footer(Footer(kExitCodeHelp));

  CLI::App* ports = app.add_subcommand(
      "ports", "List the serial ports of this machine, one 'device: description' a line");
  ports->add_flag("--json", options.json, "Print the list as one JSON object");
  AddTraceOption(*ports, options);
  ports->footer(Footer(kPortsExitCodeHelp));
  ports->callback([&] { options.command = Command::Ports; });

  CLI::App* info = app.add_subcommand(
      "info", "Show the phone's model, its contrast range, the stored contrast and the "
              "display block, then let the phone go");
  AddPhoneOptions(*info, options, waitText);
  info->callback([&] { options.command = Command::Info; });

  CLI::App* set = app.add_subcommand(
      "set", "Show VALUE on the phone's display at once; with --save also store it in the "
             "phone. VALUE is refused before anything is sent when it lies outside the "
             "phone's range (0..63 or 0..127, known once the phone has answered)");
  set->add_option("VALUE", value, "The contrast, decimal (42) or hexadecimal (0x2A), 0 to 127")
      ->required()
      ->type_name("");
  set->add_flag("--save", options.save, "Store the value in the phone, as 'save' does");
  set->add_flag("--each", options.each,
                "With --save, a repair bench: phone after phone on the port, each switched on "
                "once the last was let go; one line per phone, a summary at the end, which "
                "Ctrl-C (or SIGTERM) or the end of standard input brings; exit code 0 when "
                "every phone was saved, 11 when not");
  AddPhoneOptions(*set, options, waitText);
  set->callback([&] { options.command = Command::Set; });

  CLI::App* adjust = app.add_subcommand(
      "adjust", "Move the contrast with the keys while you watch the phone's display: "
                "arrow keys or + and - by 1, Page Up and Page Down by 2, s saves, r reads "
                "the stored value again, q, Esc or Enter lets the phone go and quits");
  AddPhoneOptions(*adjust, options, waitText);
  adjust->callback([&] { options.command = Command::Adjust; });

  CLI::App* restore = app.add_subcommand(
      "restore", "Write a kept display block back into the phone: FILE is one of the copies "
                 "kept of every block read (the manual's \"Kept display blocks\"). Only a file this "
                 "program kept, unchanged, only into a phone of the model it was read from, and "
                 "only a contrast in its range; confirmed by reading the block back");
  restore->add_option("FILE", options.file, "The kept block, a .block file")
      ->required()
      ->type_name("");
  restore->add_flag("--accept-unsigned", options.acceptUnsigned,
                    "Write a file without a digest, as older versions kept them, once you have "
                    "checked its block; the model and the range are checked all the same");
  AddPhoneOptions(*restore, options, waitText);
  restore->callback([&] { options.command = Command::Restore; });

  ParsedArguments parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(error, out, err);  // --help or --version
      parsed.out = out.str();
      return parsed;
    }
    parsed.exitCode = kUsage;
    if (app.get_subcommands().empty()) {
      // CLI11 would only say that a subcommand is required, also for a misspelt one.
      const std::string given = argc > 1 ? argv[1] : "";
      const std::string problem = given.empty()       ? "a command is needed"
                                  : given[0] == '-' ? "unknown option '" + given + "'"
                                                    : "unknown command '" + given + "'";
      parsed.problem = problem + "; the commands are ports, info, set, adjust and restore, see "
                                 "phone-contrast-cli --help";
      return parsed;
    }
    const CLI::App& command = *app.get_subcommands().front();
    parsed.problem = PlainProblem(error, command, app.remaining(true)) + "; see phone-contrast-cli " +
                     command.get_name() + " --help";
    return parsed;
  }
  // An empty name (a variable that was never set, --port "$PORT") names no device at all.
  if (options.port && options.port->find_first_not_of(" \t") == std::string::npos) {
    parsed.exitCode = kUsage;
    parsed.problem = "--port needs a port such as /dev/ttyUSB0 or COM1, not an empty name; "
                     "'phone-contrast-cli ports' lists them, and without --port the tool uses "
                     "the one port it detects";
    return parsed;
  }
  if (waitText) {
    const auto seconds = ParseWaitSeconds(*waitText);
    if (!seconds) {
      parsed.exitCode = kUsage;
      parsed.problem = "--wait takes a number of seconds above 0 and up to a day, such as 30, "
                       "2.5, 90s or 2m, not '" + *waitText + "'; leave it out to wait as long "
                       "as it takes";
      return parsed;
    }
    options.waitSeconds = *seconds;
  }
  if (options.command == Command::Set) {
    const auto number = ParseContrastValue(value);
    if (!number) {
      parsed.exitCode = kUsage;
      parsed.problem = "VALUE must be a contrast from 0 to 127, decimal (42) or hexadecimal "
                       "(0x2A), not '" + value + "'";
      return parsed;
    }
    // No phone takes more than 127: refused before anyone switches a phone on for it.
    if (*number > kHighestContrast) {
      parsed.exitCode = kUsage;
      parsed.problem = "contrast " + std::to_string(*number) + " is out of range for every phone; "
                       "give a value from 0 to 127 (0 to 63 on phones with the small range)";
      return parsed;
    }
    options.value = *number;
    if (options.each && !options.save) {
      parsed.exitCode = kUsage;
      parsed.problem = "--each saves the value in phone after phone: give --save with it";
      return parsed;
    }
  }
  parsed.options = options;
  return parsed;
}

}  // namespace cli
