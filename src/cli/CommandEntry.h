// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command as its own file under commands/ declares it: its name and help, whether it
// takes a phone's options, its own options and its run. The command line is built from
// the table below (Options.cpp) and the command given is run from it (Commands.cpp).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/Options.h"

namespace CLI {
class App;
}
namespace trace {
class TraceFile;
}

namespace cli {

// What a command's run is handed: the shared options, the port chosen (none for a
// command that opens no port), where its output goes and its trace (null: none).
struct CommandCall {
  const Options& options;
  const std::optional<std::string>& port;
  Streams streams;
  trace::TraceFile* trace;
};

// One command as given on the command line, its own options parsed into it.
class ParsedCommand {
 public:
  virtual ~ParsedCommand() = default;
  // Once parsed: checks the command's own arguments and takes their values; what is wrong
  // with them, in plain words, or empty.
  virtual std::string Check() { return {}; }
  // Before a port is chosen: why the command cannot run here at all, or empty.
  virtual std::string Unrunnable() const { return {}; }
  virtual CommandResult Run(const CommandCall& call) const = 0;
};

struct CommandEntry {
  std::string_view name = {};
  std::string_view help = {};
  // With a phone: --port, --wait, --quiet and --verbose beside --json and --trace.
  bool opensPort = true;
  const char* jsonHelp = nullptr;
  const char* exitCodes = nullptr;  // the table that ends its --help
  // What is said when its required argument is missing; empty: it has none.
  std::string_view whenMissing = {};
  // Adds the command's own options to its part of the command line, bound to the object
  // it returns; the shared options follow them in its --help.
  std::unique_ptr<ParsedCommand> (*declare)(CLI::App& command) = nullptr;
};

// The declare of a command that has no options of its own: its run is all it holds.
template <CommandResult (*run)(const CommandCall&)>
std::unique_ptr<ParsedCommand> WithoutOwnOptions(CLI::App&) {
  struct RunOnly final : ParsedCommand {
    CommandResult Run(const CommandCall& call) const override { return run(call); }
  };
  return std::make_unique<RunOnly>();
}

inline constexpr const char* kResultAsJson = "Print the result as one JSON object";

extern const CommandEntry kPortsCommand;    // commands/Ports.cpp
extern const CommandEntry kInfoCommand;     // commands/Info.cpp
extern const CommandEntry kSetCommand;      // commands/Set.cpp
extern const CommandEntry kAdjustCommand;   // commands/Adjust.cpp
extern const CommandEntry kRestoreCommand;  // commands/Restore.cpp

// In the order --help lists them.
inline constexpr std::array<const CommandEntry*, 5> kCommands{
    &kPortsCommand, &kInfoCommand, &kSetCommand, &kAdjustCommand, &kRestoreCommand};

}  // namespace cli
