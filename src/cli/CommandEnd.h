// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every subcommand shares: the ports found, how a run ends (its result object, its
// one error line, its exit code), and each subcommand's entry. Each subcommand lives in a
// file of its own under commands/.
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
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

// set's work once the phone is in service mode: VALUE shown, and with --save stored. A
// value outside the phone's range is refused before anything is sent: that verdict.
std::optional<Verdict> ShowAndSave(const Options& options, PhoneRun& run);

// What the run found out about the phone, as far as it got.
RunResult PhoneResult(const char* command, PhoneRun& run);

CommandResult Ports(const Options& options, Streams streams, trace::TraceFile* trace);
CommandResult Info(const Options& options, const std::string& port, Streams streams,
                   trace::TraceFile* trace);
CommandResult Set(const Options& options, const std::string& port, Streams streams,
                  trace::TraceFile* trace);
// set VALUE --save --each: phone after phone on the port until an interrupt or the end of
// standard input; one result per phone, then a summary.
CommandResult SetEach(const Options& options, const std::string& port, Streams streams,
                      trace::TraceFile* trace);
// Writes a kept block back, only into a phone that sends the model it was read from.
CommandResult Restore(const Options& options, const std::string& port, Streams streams,
                      trace::TraceFile* trace);
CommandResult Adjust(const Options& options, const std::string& port, Streams streams,
                     trace::TraceFile* trace);

}  // namespace cli
