// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/ExitCodes.h"
#include "cli/Keyboard.h"
#include "cli/Keys.h"

namespace cli {
namespace {

// The contrast as a bar between the two end captions, rewritten in place on a terminal.
std::string ContrastBar(const session::WindowState& state) {
  // Integer division rounds the filled part down: position 42 of a maximum of 63 gives 42 * 32 /
  // 63 = 21, so 21 '#' and 11 '-'. A maximum of 0 draws an empty bar instead of dividing by zero.
  // The position must lie in 0..maximum, since a negative count would turn huge in the casts
  // below.
  constexpr int kWidth = 32;
  const int filled = state.sliderMaximum > 0 ? state.sliderPosition * kWidth / state.sliderMaximum : 0;
  return state.leftCaption + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
         state.rightCaption + "  " + state.contrastCaption + " (" +
         std::to_string(state.sliderPosition) + ")";
}

CommandResult Adjust(const CommandCall& call) {
  const std::string& port = *call.port;
  PhoneRun run(call.options, port, call.streams.err, call.trace);
  if (run.Start()) {
    auto& session = run.Session();
    RawKeyboard keyboard;  // the terminal is put back when this goes, however the run ends
    run.Status().Line("keys: arrows or + and - move the contrast, Page Up and Page Down by 2, "
                      "s saves, r reads the stored value again, q, Esc or Enter quits");
    auto& seat = run.Seat();
    // The seat lets go of the keys, the ticks and the watcher however this block is left.
    struct Release {
      // Locals go in reverse order, so this runs before keyboard is destroyed and while run and
      // session still exist. The seat therefore drops its pointer to the keyboard, and the
      // callbacks that refer to run and session, before any of them ends.
      CliSeat& seat;
      ~Release() {
        seat.RunTicks(false);
        seat.TakeKeys(nullptr, {});
        seat.WatchState({});
      }
    } release{seat};
    seat.ShowMessagesAtOnce(true);
    seat.WatchState([&run](const session::WindowState& state) {
      if (state.sliderEnabled) run.Status().InPlace(ContrastBar(state));
    });
    seat.TakeKeys(&keyboard, [&session](const KeyPress& key) {
      const KeyCommand command = CommandFor(key);
      switch (command.action) {
        case KeyAction::Move:
          // The step is relative to where the slider stands now: at 42, Page Down asks for 40.
          // While the slider is disabled the key does nothing.
          if (session.State().sliderEnabled)
            session.SetContrast(session.State().sliderPosition + command.step);
          break;
        case KeyAction::Save:
          session.Save();
          break;
        case KeyAction::Reset:
          session.Reset();
          break;
        case KeyAction::Quit:
          // Quitting only asks the session to end service mode; the loop stays in RunUntil until
          // its condition sees that the mode is no longer active.
          session.ExitServiceMode();
          break;
        case KeyAction::None:
          break;
      }
    });
    seat.RunTicks(true);
    // The first bar is drawn directly, so one stands there before any key is pressed.
    run.Status().InPlace(ContrastBar(session.State()));
    seat.RunUntil([&] { return !session.Reading().serviceModeActive || run.MustStop(); });
  }
  const Verdict verdict = run.Finish(/*blockNeeded=*/false);
  RunResult result = PhoneResult("adjust", run);
  // The report holds two contrasts: the one shown on the display and the one stored, which is the
  // block's first byte. Either stays empty when the run did not get that far.
  const AdjustReport report{port, run.Session().Reading().model, result.shown,
                            result.block ? std::optional<int>((*result.block)[0]) : std::nullopt};
  // Also after an interrupt: what the display shows and what the phone stores now.
  const bool reached = result.shown.has_value();
  // A failed run still gives its text if a contrast was shown, except after a port failure.
  return Conclude(call.options, result, verdict, run.Interrupts().Caught(), AdjustText(report),
                  call.streams, /*textOnError=*/reached && verdict.exitCode != kPortError);
}

class AdjustCommand final : public ParsedCommand {
 public:
  std::string Unrunnable() const override {
    if (Console::InputIsTerminal()) return {};
    return "adjust reads keys from a terminal, and standard input is none; use 'set' in "
           "scripts";
  }
  CommandResult Run(const CommandCall& call) const override { return Adjust(call); }
};

std::unique_ptr<ParsedCommand> Declare(CLI::App&) { return std::make_unique<AdjustCommand>(); }

}  // namespace

constexpr CommandEntry kAdjustCommand{
    .name = "adjust",
    .help = "Move the contrast with the keys while you watch the phone's display: "
            "arrow keys or + and - by 1, Page Up and Page Down by 2, s saves, r reads "
            "the stored value again, q, Esc or Enter lets the phone go and quits",
    .jsonHelp = kResultAsJson,
    .exitCodes = kExitCodeHelp,
    .declare = &Declare,
};

}  // namespace cli
