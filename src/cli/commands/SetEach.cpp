// SPDX-License-Identifier: GPL-3.0-or-later
// set VALUE --save --each: a repair bench with one cable. Each phone is a run of its own on
// the same port, as "set --save" is; once one is let go the next start probes for the
// next phone's power-on. Only an interrupt, the end of standard input, --wait or a port
// that fails ends the bench; a phone that was not saved is told and the bench goes on.
#include "cli/BenchReport.h"
#include "cli/commands/Set.h"
#include "cli/CommandEnd.h"
#include "cli/ExitCodes.h"

namespace cli {

CommandResult SetEach(const SetOptions& set, const CommandCall& call) {
  const Options& options = call.options;
  const std::string& port = *call.port;
  const Streams streams = call.streams;
  Console console;  // one for the whole bench: an interrupt between two phones ends it too
  BenchSummary summary;
  std::optional<Verdict> stopped;
  for (;;) {
    PhoneRun run(options, port, streams.err, call.trace, &console);
    run.Seat().CancelProbingAtInputEnd(true);
    std::optional<int> before;
    std::optional<Verdict> refused;
    if (run.Start()) {
      if (const auto& block = run.Session().Reading().block) before = (*block)[0];
      refused = ShowAndSave(set, run);
    }
    Verdict verdict = run.Finish(/*blockNeeded=*/true, /*saveAsked=*/true);
    if (verdict.exitCode == kSuccess && refused) verdict = *refused;
    const auto& interrupt = console.Caught();
    if (interrupt) summary.interrupt = interrupt->name;

    if (!run.Seat().PhoneAnswered()) {
      // No phone came: this is how the bench ends.
      summary.end = interrupt                   ? BenchEnd::Interrupt
                    : run.Seat().InputEnded()   ? BenchEnd::InputEnded
                    : run.Seat().WaitRanOut()   ? BenchEnd::WaitRanOut
                                                : BenchEnd::Stopped;
      if (summary.end == BenchEnd::Stopped) {
        stopped = verdict;
        streams.err << ErrorLine(verdict.line) << '\n' << std::flush;
      }
      break;
    }

    RunResult result = PhoneResult("set", run);
    result.phone = ++summary.phones;
    result.before = before;
    result.exitCode = verdict.exitCode;
    result.error = verdict.line;
    result.interrupt = summary.interrupt;
    const bool saved = result.save && result.save->result == session::SaveResult::Saved;
    if (saved) ++summary.saved;
    if (verdict.exitCode != kSuccess) streams.err << ErrorLine(verdict.line) << '\n';
    if (options.json) {
      streams.out << JsonResult(result);
    } else {
      const auto& block = run.Session().Reading().block;
      streams.out << BenchPhoneText({*result.phone, DeviceOf(port), run.Session().Reading().model,
                                     before, block ? std::optional<int>((*block)[0]) : std::nullopt,
                                     result.save, verdict.line});
    }
    streams.out << std::flush;
    if (interrupt) {
      summary.end = BenchEnd::Interrupt;
      break;
    }
    if (verdict.exitCode == kPortError) {
      // The cable or adapter is gone: the next phone would find no port either.
      summary.end = BenchEnd::Stopped;
      stopped = verdict;
      break;
    }
  }
  if (stopped) summary.error = stopped->line;
  summary.exitCode = stopped ? stopped->exitCode
                     : summary.saved == summary.phones ? kSuccess
                                                       : kNotEverySaved;
  streams.out << (options.json ? BenchSummaryJson(summary) : BenchSummaryText(summary)) << std::flush;
  // An interrupt is how a bench is meant to end: the exit code says how the phones went.
  return {summary.exitCode, std::nullopt};
}

}  // namespace cli
