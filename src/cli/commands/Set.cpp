// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/Set.h"

#include <CLI/CLI.hpp>

#include "cli/CommandEnd.h"
#include "cli/ContrastValue.h"
#include "cli/ExitCodes.h"

namespace cli {

// Call this only after Start has succeeded, as the range comes from the phone. The returned
// verdict covers the range refusal alone; an empty result does not mean that the value was shown
// or saved, which the caller learns from Finish.
std::optional<Verdict> ShowAndSave(const SetOptions& set, PhoneRun& run) {
  auto& session = run.Session();
  const int maximum = session.State().sliderMaximum;
  // The maximum itself is allowed: on a phone with 0..63, 63 passes and 64 is refused.
  if (set.value > maximum) {
    // Refused before anything is sent; the range was known only once the phone answered.
    return Verdict{kUsage, "contrast " + DecimalAndHex(set.value) +
                               " is out of range for this phone (" +
                               Latin1ToUtf8(session.Reading().model) + ": 0.." +
                               std::to_string(maximum) + "); give a value from 0 to " +
                               std::to_string(maximum)};
  }
  // With --save, a phone whose block was not read is left as it is: the value is not even shown.
  // Without --save the block does not matter.
  if (!set.save || session.Reading().block) {
    // The slider's way: the position, then the timer's tick sends it.
    session.SetContrast(set.value);
    session.ContrastTick();
    // A stop that comes between the two steps leaves the value on the display but not stored.
    if (set.save && !run.MustStop()) session.SaveDisplaySettings();
  }
  return std::nullopt;
}

namespace {

// The top of the large contrast range; the small one ends at 63.
constexpr int kHighestContrast = 127;

CommandResult Set(const SetOptions& set, const CommandCall& call) {
  const std::string& port = *call.port;
  PhoneRun run(call.options, port, call.streams.err, call.trace);
  std::optional<Verdict> refused;
  if (run.Start()) refused = ShowAndSave(set, run);
  Verdict verdict = run.Finish(/*blockNeeded=*/set.save, set.save);
  // The range refusal counts only if Finish found nothing else wrong, so an interrupt or a port
  // failure keeps its own exit code.
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  RunResult result = PhoneResult("set", run);
  const std::string text = SetText({port, run.Session().Reading().model, set.value, result.save});
  return Conclude(call.options, result, verdict, run.Interrupts().Caught(), text, call.streams);
}

class SetCommand final : public ParsedCommand {
 public:
  explicit SetCommand(CLI::App& command) {
    // VALUE is bound as text, so that Check can read both notations and word the error itself.
    command.add_option("VALUE", value_, "The contrast, decimal (42) or hexadecimal (0x2A), 0 to 127")
        ->required()
        ->type_name("");
    command.add_flag("--save", own_.save, "Store the value in the phone, as 'save' does");
    command.add_flag("--each", own_.each,
                     "With --save, a repair bench: phone after phone on the port, each switched "
                     "on once the last was let go; one line per phone, a summary at the end, "
                     "which Ctrl-C (or SIGTERM) or the end of standard input brings; exit code 0 "
                     "when every phone was saved, 11 when not");
  }

  // This must run before Run, because it alone turns the text into own_.value: "0x2A" becomes 42.
  // An empty result means the options are fine. A value of 100 passes here, although ShowAndSave
  // still refuses it on a phone that ends at 63.
  std::string Check() override {
    const auto number = ParseContrastValue(value_);
    if (!number)
      return "VALUE must be a contrast from 0 to 127, decimal (42) or hexadecimal (0x2A), not '" +
             value_ + "'";
    // No phone takes more than 127: refused before anyone switches a phone on for it.
    if (*number > kHighestContrast)
      return "contrast " + std::to_string(*number) + " is out of range for every phone; "
             "give a value from 0 to 127 (0 to 63 on phones with the small range)";
    own_.value = *number;
    if (own_.each && !own_.save)
      return "--each saves the value in phone after phone: give --save with it";
    return {};
  }

  CommandResult Run(const CommandCall& call) const override {
    return own_.each ? SetEach(own_, call) : Set(own_, call);
  }

  const SetOptions& Own() const { return own_; }

 private:
  std::string value_;  // VALUE as given, checked once parsed
  SetOptions own_;
};

std::unique_ptr<ParsedCommand> Declare(CLI::App& command) {
  return std::make_unique<SetCommand>(command);
}

}  // namespace

std::optional<SetOptions> SetOptionsOf(const ParsedCommand& command) {
  // The cast gives null for another command's object, and the caller then gets no options. For set
  // it gets a copy, independent of the command's lifetime.
  if (const auto* set = dynamic_cast<const SetCommand*>(&command)) return set->Own();
  return std::nullopt;
}

constexpr CommandEntry kSetCommand{
    .name = "set",
    .help = "Show VALUE on the phone's display at once; with --save also store it in the "
            "phone. VALUE is refused before anything is sent when it lies outside the "
            "phone's range (0..63 or 0..127, known once the phone has answered)",
    .jsonHelp = kResultAsJson,
    .exitCodes = kExitCodeHelp,
    .whenMissing = "set needs the VALUE to show, such as 42 or 0x2A",
    .declare = &Declare,
};

}  // namespace cli
