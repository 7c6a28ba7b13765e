// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every subcommand shares: the ports found and how a run ends (its result object,
// its one error line, its exit code). Each subcommand lives in a file of its own under
// commands/, which declares it (CommandEntry.h).
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandEntry.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/PhoneRun.h"
#include "cli/Report.h"
#include "cli/Verdict.h"
#include "trace/TraceFile.h"

namespace cli {

std::vector<std::string> DetectedPorts();

// The end of a run. With --json one object on standard output, whatever happened; else
// the text result there on success (and, with textOnError, also after a failure). An
// error is one line on standard error.
CommandResult Conclude(const Options& options, RunResult result, const Verdict& verdict,
                       const std::optional<Interrupt>& interrupt, const std::string& text,
                       Streams streams, bool textOnError = false);

// A run that ends before it reaches a port: one line, and with --json the object too.
CommandResult Refuse(bool json, const std::string& command, int exitCode, const std::string& problem,
                     Streams streams);

// What the run found out about the phone, as far as it got.
RunResult PhoneResult(const char* command, PhoneRun& run);

}  // namespace cli
