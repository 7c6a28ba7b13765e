// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: subcommands, their options and what --help and --version print.
#include <optional>
#include <string>

namespace cli {

enum class Command { Ports, Info, Set, Adjust, Restore };

struct Options {
  Command command = Command::Info;
  std::optional<std::string> port;   // --port
  std::optional<double> waitSeconds; // --wait; none: as long as it takes
  bool json = false;                 // --json
  int value = 0;                     // set VALUE, 0..255; the phone's range is checked later
  bool save = false;                 // set --save
  bool each = false;                 // set --each: phone after phone on the port
  std::string file;                  // restore FILE: a kept display block
  bool acceptUnsigned = false;       // restore --accept-unsigned: a file without a digest
  std::optional<std::string> trace;  // --trace FILE
  bool quiet = false;                // --quiet: no status lines
  bool verbose = false;              // --verbose: every exchange on standard error too
};

struct ParsedArguments {
  std::optional<Options> options;  // run these; else exit with exitCode
  int exitCode = 0;
  std::string out;  // for standard output (--help, --version)
  std::string problem;  // for standard error: one line, naming the problem and the way out
};

ParsedArguments ParseArguments(int argc, const char* const* argv);

}  // namespace cli
