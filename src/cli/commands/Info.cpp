// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/ExitCodes.h"

namespace cli {
namespace {

// The result of Start is not tested, because Finish turns a failed start into the verdict as well.
// With blockNeeded set, the display block counts as part of what this command owes.
CommandResult Info(const CommandCall& call) {
  const std::string& port = *call.port;
  PhoneRun run(call.options, port, call.streams.err, call.trace);
  run.Start();
  const Verdict verdict = run.Finish(/*blockNeeded=*/true);
  auto& session = run.Session();
  const auto& state = session.State();
  const session::PhoneReading reading = session.Reading();
  // The text is composed whatever the verdict, so a default block takes the place of one that was
  // never read.
  const std::string text =
      InfoText({port, reading.model, state.sliderMaximum, state.leftCaption, state.rightCaption,
                reading.block.value_or(protocol::DisplayBlock{})});
  return Conclude(call.options, PhoneResult("info", run), verdict, run.Interrupts().Caught(), text,
                  call.streams);
}

}  // namespace

constexpr CommandEntry kInfoCommand{
    .name = "info",
    .help = "Show the phone's model, its contrast range, the stored contrast and the "
            "display block, then let the phone go",
    .jsonHelp = kResultAsJson,
    .exitCodes = kExitCodeHelp,
    .declare = &WithoutOwnOptions<&Info>,
};

}  // namespace cli
