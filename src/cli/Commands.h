// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands, each from its options to its exit code; results go to out, everything
// else to err.
#include <optional>
#include <ostream>

#include "cli/Console.h"
#include "cli/Options.h"

namespace cli {

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

struct CommandResult {
  int exitCode = 0;
  std::optional<Interrupt> interrupt;  // the run was ended by it
};

CommandResult RunCommand(const Options& options, Streams streams);

// The whole tool: arguments in, exit code out.
int Main(int argc, const char* const* argv, Streams streams);

}  // namespace cli
