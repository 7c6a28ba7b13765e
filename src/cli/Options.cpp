// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "Version.h"
#include "cli/CommandEntry.h"
#include "cli/ExitCodes.h"
#include "cli/WaitTime.h"

namespace cli {

ParsedArguments::ParsedArguments() = default;
ParsedArguments::ParsedArguments(ParsedArguments&&) noexcept = default;
ParsedArguments& ParsedArguments::operator=(ParsedArguments&&) noexcept = default;
ParsedArguments::~ParsedArguments() = default;

namespace {

const char* const kDescription =
    "Sets the display contrast of an old mobile phone over its serial data cable. Connect "
    "the switched-off phone, run a command, and switch the phone on when asked: the tool "
    "brings it into service mode, does its work, and lets it go again.";

// The exit codes, then where the manual lies as this build installs it.
std::string Footer(const char* exitCodes) {
  return std::string(exitCodes) + "\nManual: " + PC_CLI_MANUAL + "\n";
}

// The options every command shares, after its own; a phone's only where it opens a port.
void AddSharedOptions(CLI::App& command, const CommandEntry& entry, Options& options,
                      std::optional<std::string>& waitText) {
  if (entry.opensPort) {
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
  }
  command.add_flag("--json", options.json, entry.jsonHelp);
  if (entry.opensPort) {
    CLI::Option* quiet = command.add_flag("-q,--quiet", options.quiet,
                                          "Print no status lines, only the result and errors");
    command.add_flag("-v,--verbose", options.verbose,
                     "Also print every exchange with the phone, byte for byte, on standard error")
        ->excludes(quiet);
  }
  command.add_option("--trace", options.trace,
                     "Write every exchange with the port, status and message to FILE as JSON "
                     "Lines, for whoever helps you with the phone (see Manual below)")
      ->type_name("FILE");
  command.footer(Footer(entry.exitCodes));
}

// The shared options' values that the parser lets through but no command can use.
std::string SharedProblem(Options& options, const std::optional<std::string>& waitText) {
  // An empty name (a variable that was never set, --port "$PORT") names no device at all.
  if (options.port && options.port->find_first_not_of(" \t") == std::string::npos)
    return "--port needs a port such as /dev/ttyUSB0 or COM1, not an empty name; "
           "'phone-contrast-cli ports' lists them, and without --port the tool uses "
           "the one port it detects";
  if (waitText) {
    const auto seconds = ParseWaitSeconds(*waitText);
    if (!seconds)
      return "--wait takes a number of seconds above 0 and up to a day, such as 30, "
             "2.5, 90s or 2m, not '" + *waitText + "'; leave it out to wait as long "
             "as it takes";
    options.waitSeconds = *seconds;
  }
  return {};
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
                         const CommandEntry& entry, const std::vector<std::string>& extras) {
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
  if (dynamic_cast<const CLI::RequiredError*>(&error) && !entry.whenMissing.empty())
    return std::string(entry.whenMissing);
  return error.what();
}

// "ports, info, set, adjust and restore"
std::string CommandList() {
  std::string list;
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == kCommands.size() ? " and " : ", ") +
            std::string(kCommands[i]->name);
  return list;
}

// Each command's part of the command line, with its own options bound.
struct Declared {
  const CommandEntry* entry;
  CLI::App* app;
  std::unique_ptr<ParsedCommand> command;
};

// The command the parser took; there is one once it has seen a command's name.
Declared& GivenCommand(std::vector<Declared>& declared, const CLI::App& app) {
  const CLI::App* given = app.get_subcommands().front();
  return *std::find_if(declared.begin(), declared.end(),
                       [given](const Declared& each) { return each.app == given; });
}

// Bad usage in one line, with where to read the right one.
std::string UsageProblem(const CLI::ParseError& error, const CLI::App& app,
                         std::vector<Declared>& declared, const std::string& first) {
  if (app.get_subcommands().empty()) {
    // CLI11 would only say that a subcommand is required, also for a misspelt one.
    const std::string problem = first.empty()       ? "a command is needed"
                                : first[0] == '-' ? "unknown option '" + first + "'"
                                                  : "unknown command '" + first + "'";
    return problem + "; the commands are " + CommandList() + ", see phone-contrast-cli --help";
  }
  const Declared& given = GivenCommand(declared, app);
  return PlainProblem(error, *given.app, *given.entry, app.remaining(true)) +
         "; see phone-contrast-cli " + given.app->get_name() + " --help";
}

}  // namespace

ParsedArguments ParseArguments(int argc, const char* const* argv) {
  Options options;
  std::optional<std::string> waitText;  // checked once parsed, in plain words

  CLI::App app(kDescription, "phone-contrast-cli");
  app.set_version_flag("--version", std::string("phone-contrast-cli ") + PHONE_CONTRAST_VERSION +
                                        "\n" + PHONE_CONTRAST_LICENCE);
  app.require_subcommand(1);
  // Help in plain words: no "REQUIRED" beside VALUE, which the usage line shows anyway.
  app.get_formatter()->label("REQUIRED", "");
  app.footer(Footer(kExitCodeHelp));
  std::vector<Declared> declared;
  for (const CommandEntry* entry : kCommands) {
    CLI::App* command = app.add_subcommand(std::string(entry->name), std::string(entry->help));
    auto own = entry->declare(*command);
    AddSharedOptions(*command, *entry, options, waitText);
    declared.push_back({entry, command, std::move(own)});
  }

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
    parsed.problem = UsageProblem(error, app, declared, argc > 1 ? argv[1] : "");
    return parsed;
  }
  Declared& given = GivenCommand(declared, app);
  std::string problem = SharedProblem(options, waitText);
  if (problem.empty()) problem = given.command->Check();
  if (!problem.empty()) {
    parsed.exitCode = kUsage;
    parsed.problem = problem;
    return parsed;
  }
  parsed.options = options;
  parsed.entry = given.entry;
  parsed.command = std::move(given.command);
  return parsed;
}

}  // namespace cli
