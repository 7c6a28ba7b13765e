// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: the options every command shares, and the parse that finds the
// command, its own options and what --help and --version print. The commands themselves
// are in the table of CommandEntry.h.
#include <memory>
#include <optional>
#include <string>

namespace cli {

struct CommandEntry;
class ParsedCommand;

// The options every command shares; a run with a phone and the result read them.
struct Options {
  std::optional<std::string> port;   // --port
  std::optional<double> waitSeconds; // --wait; none: as long as it takes
  bool json = false;                 // --json
  std::optional<std::string> trace;  // --trace FILE
  bool quiet = false;                // --quiet: no status lines
  bool verbose = false;              // --verbose: every exchange on standard error too
};

struct ParsedArguments {
  ParsedArguments();
  ParsedArguments(ParsedArguments&&) noexcept;
  ParsedArguments& operator=(ParsedArguments&&) noexcept;
  ~ParsedArguments();

  std::optional<Options> options;  // run the command with these; else exit with exitCode
  const CommandEntry* entry = nullptr;       // the command run, when options are set
  std::unique_ptr<ParsedCommand> command;  // with its own options, when options are set
  int exitCode = 0;
  std::string out;  // for standard output (--help, --version)
  std::string problem;  // for standard error: one line, naming the problem and the way out
};

ParsedArguments ParseArguments(int argc, const char* const* argv);

}  // namespace cli
