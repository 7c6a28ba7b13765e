// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tool from its arguments to its exit code; results go to out, everything else to err.
#include <optional>
#include <ostream>

#include "cli/Console.h"

namespace cli {

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

struct CommandResult {
  int exitCode = 0;
  std::optional<Interrupt> interrupt;  // the run was ended by it
};

// The whole tool: arguments in, exit code out.
int Main(int argc, const char* const* argv, Streams streams);

}  // namespace cli
