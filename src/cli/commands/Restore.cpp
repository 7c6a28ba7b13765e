// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "backup/BlockArchive.h"
#include "cli/ExitCodes.h"
#include "protocol/ModelProfile.h"
#include "settings/SettingsPlatform.h"

namespace cli {

CommandResult Restore(const Options& options, const std::string& port, Streams streams,
                      trace::TraceFile* trace) {
  const settings::FileContents file = settings::ReadFileBytes(options.file);
  const auto kept = file.state == settings::FileContents::State::Read
                        ? backup::ParseBlockFile(file.bytes)
                        : std::nullopt;
  if (!kept)
    return Refuse(options.json, "restore", kUsage,
                  (file.state == settings::FileContents::State::Read
                       ? options.file + " is no kept display block"
                       : file.state == settings::FileContents::State::Missing
                           ? "cannot read " + options.file + ": there is no such file"
                           : "cannot read " + options.file +
                                 ": it is a folder or a device, or reading it is not allowed") +
                      "; give a .block file from the folder of the kept blocks",
                  streams);
  PhoneRun run(options, port, streams.err, trace);
  std::optional<Verdict> refused;
  if (run.Start()) {
    auto& session = run.Session();
    const session::PhoneReading reading = session.Reading();
    if (!reading.modelKnown || reading.rawModel != kept->model) {
      const std::string phone =
          reading.modelKnown ? "'" + Latin1ToUtf8(reading.model) + "'" : "no model";
      refused = Verdict{kUsage, "not restored: " + options.file + " was read from a phone that "
                                "said '" + Latin1ToUtf8(protocol::PrintableText(kept->model)) +
                                "', this phone says " + phone + "; nothing written"};
    } else if (reading.block && !run.MustStop()) {
      session.RestoreDisplaySettings(kept->block);
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/true, /*saveAsked=*/true);
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  RunResult result = PhoneResult("restore", run);
  const std::string text = PrintableModel(run.Session().Reading().model) + " on " + port +
                           ": display block " + BlockHex(kept->block, " ") +
                           " restored (read back from the phone)\n";
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

}  // namespace cli
