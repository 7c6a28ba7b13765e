// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "Version.h"
#include "cli/CommandEnd.h"
#include "cli/CommandEntry.h"
#include "cli/ExitCodes.h"
#include "cli/PortChoice.h"
#include "trace/TraceFile.h"

namespace cli {
namespace {

// The command a word names, or empty.
std::string CommandNamed(const std::string& word) {
  for (const CommandEntry* entry : kCommands)
    if (entry->name == word) return word;
  return "";
}

// The trace's first record is written here, its last once the command has ended.
std::unique_ptr<trace::TraceFile> OpenTrace(const CommandEntry& entry, const Options& options,
                                            const std::optional<std::string>& port) {
  if (!options.trace) return nullptr;
  return std::make_unique<trace::TraceFile>(
      *options.trace, trace::TraceStart{"phone-contrast-cli", PHONE_CONTRAST_VERSION,
                                        std::string(entry.name), port});
}

CommandResult RunTraced(const ParsedArguments& parsed, const std::optional<std::string>& port,
                        Streams streams) {
  const Options& options = *parsed.options;
  std::unique_ptr<trace::TraceFile> trace;
  try {
    trace = OpenTrace(*parsed.entry, options, port);
  } catch (const std::runtime_error& error) {
    return Refuse(options.json, std::string(parsed.entry->name), kUsage,
                  std::string(error.what()) + "; give --trace the name of a new file in a folder you can write", streams);
  }
  CommandResult result = parsed.command->Run({options, port, streams, trace.get()});
  if (!trace) return result;
  trace->End({{"exitCode", result.exitCode}});
  // A trace cut short is said once: by the run's verdict when it was cut during the run,
  // else here (its last records failed, or the run failed otherwise). Whoever reads the
  // trace must not take it for whole.
  if (!trace->Failure().empty() && result.exitCode != kTraceIncomplete) {
    streams.err << ErrorLine(TraceCutLine(trace->Failure())) << '\n' << std::flush;
    if (result.exitCode == kSuccess) result.exitCode = kTraceIncomplete;
  }
  return result;
}

CommandResult RunCommand(const ParsedArguments& parsed, Streams streams) {
  const CommandEntry& entry = *parsed.entry;
  const Options& options = *parsed.options;
  if (!entry.opensPort) return RunTraced(parsed, std::nullopt, streams);
  if (const std::string why = parsed.command->Unrunnable(); !why.empty())
    return Refuse(options.json, std::string(entry.name), kUsage, why, streams);
  const PortChoice choice = options.port ? ChoosePort(options.port, {})
                                         : ChoosePort(std::nullopt, DetectedPorts(), SystemConsoles());
  if (!choice.port) return Refuse(options.json, std::string(entry.name), kUsage, choice.problem, streams);
  if (!options.port && !options.quiet) streams.err << "using " << *choice.port << '\n';
  return RunTraced(parsed, choice.port, streams);
}

}  // namespace

int Main(int argc, const char* const* argv, Streams streams) {
  // Known before the arguments are understood, so that even bad ones get their object.
  const bool json = std::any_of(argv + std::min(argc, 1), argv + argc,
                                [](const char* arg) { return std::string(arg) == "--json"; });
  const std::string command = argc > 1 ? CommandNamed(argv[1]) : "";
  try {
    const ParsedArguments parsed = ParseArguments(argc, argv);
    if (!parsed.options) {
      if (parsed.exitCode != kSuccess)
        return Refuse(json, command, parsed.exitCode, parsed.problem, streams).exitCode;
      streams.out << parsed.out << std::flush;
      return parsed.exitCode;
    }
    const CommandResult result = RunCommand(parsed, streams);
    if (result.interrupt) EndAsInterrupted(*result.interrupt);
    return result.exitCode;
  } catch (const std::exception& error) {
    return Refuse(json, command, kFailure, std::string("unexpected failure: ") + error.what(), streams)
        .exitCode;
  }
}

}  // namespace cli
