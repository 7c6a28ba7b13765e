// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>

#include "backup/BlockFile.h"
#include "cli/CommandEnd.h"
#include "cli/ExitCodes.h"

namespace cli {
namespace {

struct RestoreOptions {
  std::string file;             // FILE: a kept display block
  bool acceptUnsigned = false;  // --accept-unsigned: a file without a digest
};

// All checks of the file come before PhoneRun is made, so a file that fails them ends the command
// without a run on the port. After that the session decides whether the block may go into this
// phone, and Finish judges the run.
CommandResult Restore(const RestoreOptions& own, const CommandCall& call) {
  const Options& options = call.options;
  const std::string& port = *call.port;
  const Streams streams = call.streams;
  const backup::BlockFileLoad load = backup::LoadBlockFile(own.file);
  if (!load.kept)
    return Refuse(options.json, "restore", kUsage,
                  "not restored: " + load.problem +
                      "; give a .block file from the folder of the kept blocks, as it was kept",
                  streams);
  session::KeptDisplayBlock kept = *load.kept;
  // The user's consent travels with the block, so that the session's own check can see it too. It
  // matters only for a file whose digest did not match here.
  kept.unprovenAccepted = own.acceptUnsigned;
  // Said before the phone must be switched on; the session checks it again all the same.
  if (!kept.digestMatched && !kept.unprovenAccepted)
    return Refuse(options.json, "restore", kUsage,
                  "not restored: " + own.file + " has no digest, as the files of older "
                  "versions, so nothing proves it unchanged; check its block line, then run "
                  "again with --accept-unsigned",
                  streams);
  PhoneRun run(options, port, streams.err, call.trace);
  std::optional<Verdict> refused;
  if (run.Start()) {
    auto& session = run.Session();
    // Nothing is written unless the phone's present block has been read and nothing has asked the
    // run to stop. In both other cases the step is skipped and the verdict comes from Finish
    // alone.
    if (session.Reading().block && !run.MustStop()) {
      const session::SaveOutcome outcome = session.RestoreDisplaySettings(kept);
      // Just this one reason is kept for later, with the session's own wording. Every other
      // outcome of the restore is left for Finish to judge.
      if (outcome.reason == session::SaveReason::NotRestorable) refused = Verdict{kUsage, outcome.refusal};
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/true, /*saveAsked=*/true);
  // The session's refusal replaces the verdict only where Finish also arrived at kUsage. Any other
  // exit code, such as that of a port failure, stands with its own line.
  if (verdict.exitCode == kUsage && refused) verdict = *refused;
  RunResult result = PhoneResult("restore", run);
  const std::string text = PrintableModel(run.Session().Reading().model) + " on " + port +
                           ": display block " + BlockHex(kept.block, " ") +
                           " restored (read back from the phone)\n";
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

class RestoreCommand final : public ParsedCommand {
 public:
  // CLI11 keeps references to the fields of own_ and fills them when the command line is parsed.
  // The object must therefore stay at one address until then, which is why Declare creates it on
  // the heap.
  explicit RestoreCommand(CLI::App& command) {
    command.add_option("FILE", own_.file, "The kept block, a .block file")
        ->required()
        ->type_name("");
    command.add_flag("--accept-unsigned", own_.acceptUnsigned,
                     "Write a file without a digest, as older versions kept them, once you have "
                     "checked its block; the model and the range are checked all the same");
  }
  CommandResult Run(const CommandCall& call) const override { return Restore(own_, call); }

 private:
  RestoreOptions own_;
};

std::unique_ptr<ParsedCommand> Declare(CLI::App& command) {
  return std::make_unique<RestoreCommand>(command);
}

}  // namespace

constexpr CommandEntry kRestoreCommand{
    .name = "restore",
    .help = "Write a kept display block back into the phone: FILE is one of the copies "
            "kept of every block read (the manual's \"Kept display blocks\"). Only a file this "
            "program kept, unchanged, only into a phone of the model it was read from, and "
            "only a contrast in its range; confirmed by reading the block back",
    .jsonHelp = kResultAsJson,
    .exitCodes = kExitCodeHelp,
    .whenMissing = "restore needs the FILE of a kept display block",
    .declare = &Declare,
};

}  // namespace cli
