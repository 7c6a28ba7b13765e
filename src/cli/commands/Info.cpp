// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"

namespace cli {

// Starts a phone session, asks nothing further of it, and finishes it with the display block
// required. The report is built from the session's state and reading.
CommandResult Info(const Options& options, const std::string& port, Streams streams,
                   trace::TraceFile* trace) {
  PhoneRun run(options, port, streams.err, trace);
  run.Start();
  const Verdict verdict = run.Finish(/*blockNeeded=*/true);
  auto& session = run.Session();
  const auto& state = session.State();
  const session::PhoneReading reading = session.Reading();
  // Built even when the start failed; a block that was not read stands here as a value-initialized
  // one.
  const std::string text =
      InfoText({port, reading.model, state.sliderMaximum, state.leftCaption, state.rightCaption,
                reading.block.value_or(protocol::DisplayBlock{})});
  return Conclude(options, PhoneResult("info", run), verdict, run.Interrupts().Caught(), text, streams);
}

}  // namespace cli
