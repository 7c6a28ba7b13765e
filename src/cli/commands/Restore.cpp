// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "backup/BlockFile.h"
#include "cli/ExitCodes.h"

namespace cli {

CommandResult Restore(const Options& options, const std::string& port, Streams streams,
                      trace::TraceFile* trace) {
  const backup::BlockFileLoad load = backup::LoadBlockFile(options.file);
  if (!load.kept)
    return Refuse(options.json, "restore", kUsage,
                  "not restored: " + load.problem +
                      "; give a .block file from the folder of the kept blocks, as it was kept",
                  streams);
  session::KeptDisplayBlock kept = *load.kept;
  kept.unprovenAccepted = options.acceptUnsigned;
  // Said before the phone must be switched on; the session checks it again all the same.
  if (!kept.digestMatched && !kept.unprovenAccepted)
    return Refuse(options.json, "restore", kUsage,
                  "not restored: " + options.file + " has no digest, as the files of older "
                  "versions, so nothing proves it unchanged; check its block line, then run "
                  "again with --accept-unsigned",
                  streams);
  PhoneRun run(options, port, streams.err, trace);
  std::optional<Verdict> refused;
  if (run.Start()) {
    auto& session = run.Session();
    if (session.Reading().block && !run.MustStop()) {
      const session::SaveOutcome outcome = session.RestoreDisplaySettings(kept);
      if (outcome.reason == session::SaveReason::NotRestorable && !run.Seat().Messages().empty())
        refused = Verdict{kUsage, run.Seat().Messages().back().text};
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/true, /*saveAsked=*/true);
  if (verdict.exitCode == kUsage && refused) verdict = *refused;
  RunResult result = PhoneResult("restore", run);
  const std::string text = PrintableModel(run.Session().Reading().model) + " on " + port +
                           ": display block " + BlockHex(kept.block, " ") +
                           " restored (read back from the phone)\n";
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

}  // namespace cli
