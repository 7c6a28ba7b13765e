// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/ContrastValue.h"
#include "cli/ExitCodes.h"

namespace cli {

std::optional<Verdict> ShowAndSave(const Options& options, PhoneRun& run) {
  auto& session = run.Session();
  const int maximum = session.State().sliderMaximum;
  if (options.value > maximum) {
    // Refused before anything is sent; the range was known only once the phone answered.
    return Verdict{kUsage, "contrast " + DecimalAndHex(options.value) +
                               " is out of range for this phone (" +
                               Latin1ToUtf8(session.Reading().model) + ": 0.." +
                               std::to_string(maximum) + "); give a value from 0 to " +
                               std::to_string(maximum)};
  }
  if (!options.save || session.Reading().block) {
    // The slider's way: the position, then the timer's tick sends it.
    session.SetContrast(options.value);
    session.ContrastTick();
    if (options.save && !run.MustStop()) session.SaveDisplaySettings();
  }
  return std::nullopt;
}

CommandResult Set(const Options& options, const std::string& port, Streams streams,
                  trace::TraceFile* trace) {
  PhoneRun run(options, port, streams.err, trace);
  std::optional<Verdict> refused;
  if (run.Start()) refused = ShowAndSave(options, run);
  Verdict verdict = run.Finish(/*blockNeeded=*/options.save, options.save);
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  RunResult result = PhoneResult("set", run);
  const std::string text =
      SetText({port, run.Session().Reading().model, options.value, result.save});
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

}  // namespace cli
