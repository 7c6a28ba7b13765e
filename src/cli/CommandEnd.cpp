// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"

#include "cli/ExitCodes.h"
#include "cli/PortDetails.h"
#include "serial/PortList.h"

namespace cli {

// Turns a finished run into what the user gets: an error line on standard error, text or a JSON
// object on standard output, and an exit code. PhoneResult gathers the session's findings into a
// RunResult, which Conclude completes with the verdict and prints. Refuse does the same for a run
// that has no findings.
std::vector<std::string> DetectedPorts() {
  std::vector<std::string> entries;
  serial::ListPorts(entries);
  return entries;
}

CommandResult Conclude(const Options& options, RunResult result, const Verdict& verdict,
                       const std::optional<Interrupt>& interrupt, const std::string& text,
                       Streams streams, bool textOnError) {
  // The verdict has to be in the result before JsonResult turns it into the object.
  result.exitCode = verdict.exitCode;
  result.error = verdict.line;
  if (interrupt) result.interrupt = interrupt->name;
  if (verdict.exitCode != kSuccess) streams.err << ErrorLine(verdict.line) << '\n' << std::flush;
  if (options.json)
    streams.out << JsonResult(result);
  else if (verdict.exitCode == kSuccess || textOnError)
    streams.out << text;
  streams.out << std::flush;
  // Ended by the signal only when its code says so; a save that went through says that.
  const bool bySignal = interrupt && verdict.exitCode == InterruptedExitCode(interrupt->number);
  // The interrupt is handed on only with its own exit code, so a run that finished its work keeps
  // its result.
  return {verdict.exitCode, bySignal ? interrupt : std::nullopt};
}

CommandResult Refuse(bool json, const std::string& command, int exitCode, const std::string& problem,
                     Streams streams) {
  streams.err << ErrorLine(problem) << '\n' << std::flush;
  if (json) {
    RunResult result;
    result.command = command;
    result.exitCode = exitCode;
    result.error = problem;
    streams.out << JsonResult(result) << std::flush;
  }
  return {exitCode, std::nullopt};
}

RunResult PhoneResult(const char* command, PhoneRun& run) {
  auto& session = run.Session();
  const session::PhoneReading reading = session.Reading();
  RunResult result;
  result.command = command;
  result.port = DeviceOf(run.Port());
  // Without a model and without a start that reached Ready, these fields keep the defaults of
  // RunResult, and the slider's state is not reported as the phone's.
  if (!reading.model.empty() || reading.start == session::StartOutcome::Ready) {
    const auto& state = session.State();
    result.model = reading.model;
    result.maximum = state.sliderMaximum;
    result.lowCaption = state.leftCaption;
    result.highCaption = state.rightCaption;
  }
  if (reading.block) result.block = *reading.block;
  if (reading.contrastSent) result.shown = *reading.contrastSent;
  result.save = reading.lastSave;
  return result;
}

}  // namespace cli
