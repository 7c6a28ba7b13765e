// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/Keyboard.h"
#include "cli/PhoneRun.h"
#include "cli/PortChoice.h"
#include "cli/PortDetails.h"
#include "backup/BlockArchive.h"
#include "cli/Report.h"
#include "protocol/ModelProfile.h"
#include "settings/SettingsPlatform.h"
#include "Version.h"
#include "serial/PortList.h"
#include "trace/TraceFile.h"

namespace cli {
namespace {

// Runs the command-line tool from its arguments to its exit code. Main parses, RunCommand settles
// the port, and RunTraced opens the optional trace and calls the subcommand. Those that talk to a
// phone share one path: a PhoneRun starts the session, the work is done only if Start succeeded,
// Finish gives the verdict, PhoneResult collects the findings and Conclude prints them. Refuse
// reports a run that cannot go ahead, and Main uses it for exceptions too.
std::vector<std::string> DetectedPorts() {
  std::vector<std::string> entries;
  serial::ListPorts(entries);
  return entries;
}

// The end of a run. With --json one object on standard output, whatever happened; else
// the text result there on success (and, with textOnError, also after a failure). An
// error is one line on standard error.
CommandResult Conclude(const Options& options, RunResult result, const Verdict& verdict,
                       const std::optional<Interrupt>& interrupt, const std::string& text,
                       Streams streams, bool textOnError = false) {
  // The result must be complete before JsonResult reads it. The error line is flushed before
  // standard output gets its part.
  result.exitCode = verdict.exitCode;
  result.error = verdict.line;
  // Recorded for an interrupt that was caught even if the verdict is a success; the value returned
  // below is stricter.
  if (interrupt) result.interrupt = interrupt->name;
  if (verdict.exitCode != kSuccess) streams.err << ErrorLine(verdict.line) << '\n' << std::flush;
  if (options.json)
    streams.out << JsonResult(result);
  else if (verdict.exitCode == kSuccess || textOnError)
    streams.out << text;
  streams.out << std::flush;
  // Ended by the signal only when its code says so; a save that went through says that.
  const bool bySignal = interrupt && verdict.exitCode == InterruptedExitCode(interrupt->number);
  // Main ends the process through EndAsInterrupted when an interrupt is returned here.
  return {verdict.exitCode, bySignal ? interrupt : std::nullopt};
}

// These names are also the words CommandNamed accepts and what the trace's start record carries.
// The subcommands below pass the same words as literals, so a changed name has to be changed there
// too.
std::string CommandName(Command command) {
  switch (command) {
    case Command::Ports:
      return "ports";
    case Command::Info:
      return "info";
    case Command::Set:
      return "set";
    case Command::Adjust:
      return "adjust";
    case Command::Restore:
      return "restore";
  }
  return "";
}

// The command a word names, or empty.
std::string CommandNamed(const std::string& word) {
  // A new command has to join this list as well as the switch above, or a refusal of its arguments
  // carries an empty command name.
  for (Command command : {Command::Ports, Command::Info, Command::Set, Command::Adjust, Command::Restore})
    if (CommandName(command) == word) return word;
  return "";
}

// A run that ends before it reaches a port: one line, and with --json the object too.
CommandResult Refuse(bool json, const std::string& command, int exitCode, const std::string& problem,
                     Streams streams) {
  streams.err << ErrorLine(problem) << '\n' << std::flush;
  if (json) {
    // Only the command, the code and the problem are filled in; the other fields keep their
    // defaults.
    RunResult result;
    result.command = command;
    result.exitCode = exitCode;
    result.error = problem;
    streams.out << JsonResult(result) << std::flush;
  }
  return {exitCode, std::nullopt};
}

// What the run found out about the phone, as far as it got.
RunResult PhoneResult(const char* command, PhoneRun& run) {
  auto& session = run.Session();
  // The callers ask after Finish, so the reading covers the whole run, including its last save.
  const session::PhoneReading reading = session.Reading();
  RunResult result;
  result.command = command;
  result.port = DeviceOf(run.Port());
  // A model is enough even if the start did not reach Ready, and Ready is enough even without a
  // model. Otherwise the slider's range and captions say nothing about a phone and are left out.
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

CommandResult Ports(const Options& options, Streams streams, trace::TraceFile* trace) {
  // One scan gives the entries and the adapters' details, so the two always agree.
  const auto ports = serial::PlatformPorts();
  const auto entries = serial::PortEntries(ports);
  if (trace) trace->Write("ports", {{"entries", entries}});
  // Finding no port is not treated as a failure: the line is a notice, the empty list is still
  // printed, and the default result is returned.
  if (entries.empty()) streams.err << ErrorLine("no serial port found") << '\n';
  const auto consoles = SystemConsoles();
  streams.out << (options.json ? PortsJson(entries, DetailsOf(ports, consoles), consoles)
                               : PortsText(entries, consoles))
              << std::flush;
  return {};
}

CommandResult Info(const Options& options, const std::string& port, Streams streams,
                   trace::TraceFile* trace) {
  PhoneRun run(options, port, streams.err, trace);
  // The answer of Start is not needed here, since there is no further work to skip; the verdict
  // from Finish tells how it went.
  run.Start();
  const Verdict verdict = run.Finish(/*blockNeeded=*/true);
  auto& session = run.Session();
  const auto& state = session.State();
  const session::PhoneReading reading = session.Reading();
  // Built after a failure too, with a value-initialised block in place of one that was not read.
  // Conclude prints this text only on success.
  const std::string text =
      InfoText({port, reading.model, state.sliderMaximum, state.leftCaption, state.rightCaption,
                reading.block.value_or(protocol::DisplayBlock{})});
  return Conclude(options, PhoneResult("info", run), verdict, run.Interrupts().Caught(), text, streams);
}

CommandResult Set(const Options& options, const std::string& port, Streams streams,
                   trace::TraceFile* trace) {
  PhoneRun run(options, port, streams.err, trace);
  // A refusal is kept here instead of being returned at once, so that Finish still ends the
  // session first.
  std::optional<Verdict> refused;
  if (run.Start()) {
    auto& session = run.Session();
    const int maximum = session.State().sliderMaximum;
    // With a maximum of 31, for example, 40 is refused and 31 goes on. When a save is asked for
    // but no block was read, neither branch runs and nothing is sent, not even the contrast.
    if (options.value > maximum) {
      // Refused before anything is sent; the range was known only once the phone answered.
      refused = Verdict{kUsage, "contrast " + DecimalAndHex(options.value) +
                                    " is out of range for this phone (" +
                                    Latin1ToUtf8(session.Reading().model) + ": 0.." +
                                    std::to_string(maximum) + "); give a value from 0 to " +
                                    std::to_string(maximum)};
    } else if (!options.save || session.Reading().block) {
      // The slider's way: the position, then the timer's tick sends it.
      session.selContrastChange(options.value);
      // Called by hand because the seat ticks by itself only after RunTicks(true), which this
      // command does not ask for.
      session.SetContrastTimerTimer();
      // An interrupt may have come while the contrast was being sent, so it is asked for again
      // here; the contrast then stays unsaved.
      if (options.save && !run.MustStop()) session.SaveDisplaySettings();
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/options.save, options.save);
  // A failure found by Finish outranks the refusal, which only takes the place of a success.
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  RunResult result = PhoneResult("set", run);
  const std::string text =
      SetText({port, run.Session().Reading().model, options.value, result.save});
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

// Writes a kept block back, only into a phone that sends the model it was read from.
CommandResult Restore(const Options& options, const std::string& port, Streams streams,
                      trace::TraceFile* trace) {
  // Read and parsed before the PhoneRun exists, so a wrong file is refused without touching the
  // port.
  const settings::FileContents file = settings::ReadFileBytes(options.file);
  const auto kept = file.state == settings::FileContents::State::Read
                        ? backup::ParseBlockFile(file.bytes)
                        : std::nullopt;
  if (!kept)
    return Refuse(options.json, "restore", kUsage,
                  (file.state == settings::FileContents::State::Read
                       ? options.file + " is no kept display block"
                       : "cannot read " + options.file) +
                      "; give a .block file from the folder of the kept blocks",
                  streams);
  PhoneRun run(options, port, streams.err, trace);
  std::optional<Verdict> refused;
  if (run.Start()) {
    auto& session = run.Session();
    const session::PhoneReading reading = session.Reading();
    // The raw bytes are compared, as the file's model-hex kept them; the printable texts serve
    // only the message. modelKnown comes first because a file with an empty model-hex parses to an
    // empty model, which could equal the rawModel of a phone that gave none.
    if (!reading.modelKnown || reading.rawModel != kept->model) {
      const std::string phone =
          reading.modelKnown ? "'" + Latin1ToUtf8(reading.model) + "'" : "no model";
      refused = Verdict{kUsage, "not restored: " + options.file + " was read from a phone that "
                                "said '" + Latin1ToUtf8(protocol::PrintableText(kept->model)) +
                                "', this phone says " + phone + "; nothing written"};
    } else if (reading.block && !run.MustStop()) {
      // Reached only when this run has read a block from the phone itself and no stop was asked
      // for.
      session.RestoreDisplaySettings(kept->block);
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/true, /*saveAsked=*/true);
  // As in Set, the mismatch is reported only if the session itself ended well.
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  RunResult result = PhoneResult("restore", run);
  // The text speaks of success in any case; it relies on Conclude, which drops it for every other
  // verdict because textOnError stays false.
  const std::string text = PrintableModel(run.Session().Reading().model) + " on " + port +
                           ": display block " + BlockHex(kept->block, " ") +
                           " restored (read back from the phone)\n";
  return Conclude(options, result, verdict, run.Interrupts().Caught(), text, streams);
}

// The contrast as a bar between the two end captions, rewritten in place on a terminal.
std::string ContrastBar(const session::WindowState& state) {
  constexpr int kWidth = 32;
  // Rounds down, so only the maximum fills the bar: with a maximum of 127, position 64 gives 2048
  // / 127 = 16 cells and 126 gives 31 of 32. A maximum of 0 gives an empty bar instead of a
  // division by zero. The position must lie within 0..maximum, since a negative length below would
  // be cast to a huge one.
  const int filled = state.sliderMaximum > 0 ? state.sliderPosition * kWidth / state.sliderMaximum : 0;
  return state.leftCaption + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
         state.rightCaption + "  " + state.contrastCaption + " (" +
         std::to_string(state.sliderPosition) + ")";
}

CommandResult Adjust(const Options& options, const std::string& port, Streams streams,
                   trace::TraceFile* trace) {
  PhoneRun run(options, port, streams.err, trace);
  if (run.Start()) {
    auto& session = run.Session();
    RawKeyboard keyboard;  // the terminal is put back when this goes, however the run ends
    run.Status().Line("keys: arrows or + and - move the contrast, Page Up and Page Down by 2, "
                      "s saves, r reads the stored value again, q, Esc or Enter quits");
    auto& seat = run.Seat();
    // The seat lets go of the keys, the ticks and the watcher however this block is left.
    struct Release {
      CliSeat& seat;
      // Declared after the keyboard, release is destroyed before it, so the seat drops its pointer
      // while the keyboard still exists. The handlers hold references to the run and its session,
      // and Finish below runs with none of them in place.
      ~Release() {
        seat.RunTicks(false);
        seat.TakeKeys(nullptr, {});
        seat.WatchState({});
      }
    } release{seat};
    seat.ShowMessagesAtOnce(true);
    seat.WatchState([&run](const session::WindowState& state) {
      // The seat prints a new status before it calls this watcher. While the slider is disabled no
      // bar is drawn, so that text stays in view.
      if (state.sliderEnabled) run.Status().InPlace(ContrastBar(state));
    });
    // The seat calls this from Dispatch, which also runs inside the session's own waits, so a key
    // can arrive while an exchange is under way. The state is therefore read anew for each key.
    seat.TakeKeys(&keyboard, [&session](const KeyPress& key) {
      const KeyCommand command = CommandFor(key);
      switch (command.action) {
        case KeyAction::Move:
          if (session.State().sliderEnabled)
            session.selContrastChange(session.State().sliderPosition + command.step);
          break;
        case KeyAction::Save:
          session.cmdSaveClick();
          break;
        case KeyAction::Reset:
          session.cmdResetClick();
          break;
        case KeyAction::Quit:
          // This only asks the session to leave; the loop below ends once the reading says that
          // service mode is no longer active.
          session.cmdExitServicemodeClick();
          break;
        case KeyAction::None:
          break;
      }
    });
    // A key only sets the slider's position, and the tick sends it, as in Set. Without ticks the
    // new position would not go out.
    seat.RunTicks(true);
    // The watcher sees only states rendered from now on, so the first bar is drawn by hand.
    run.Status().InPlace(ContrastBar(session.State()));
    // RunUntil tests this before and after each dispatch, so a key that quits ends the loop
    // without another sleep.
    seat.RunUntil([&] { return !session.Reading().serviceModeActive || run.MustStop(); });
  }
  const Verdict verdict = run.Finish(/*blockNeeded=*/false);
  RunResult result = PhoneResult("adjust", run);
  // The first byte of the block is the contrast the phone stores; without a block the report has
  // no stored value.
  const AdjustReport report{port, run.Session().Reading().model, result.shown,
                            result.block ? std::optional<int>((*result.block)[0]) : std::nullopt};
  // Also after an interrupt: what the display shows and what the phone stores now.
  const bool reached = result.shown.has_value();
  // A run that failed after a contrast went out, by an interrupt for example, still prints its
  // report, but not after a port error.
  return Conclude(options, result, verdict, run.Interrupts().Caught(), AdjustText(report), streams,
                  /*textOnError=*/reached && verdict.exitCode != kPortError);
}

// The trace's first record is written here, its last once the command has ended.
std::unique_ptr<trace::TraceFile> OpenTrace(const Options& options, const std::optional<std::string>& port) {
  // The null pointer means that no trace was asked for; it is handed to the subcommands as it is.
  if (!options.trace) return nullptr;
  return std::make_unique<trace::TraceFile>(
      *options.trace, trace::TraceStart{"phone-contrast-cli", PHONE_CONTRAST_VERSION,
                                        CommandName(options.command), port});
}

CommandResult RunTraced(const Options& options, const std::optional<std::string>& port, Streams streams) {
  std::unique_ptr<trace::TraceFile> trace;
  // Only the opening is guarded. A runtime_error thrown by the command itself goes on to Main and
  // is not mistaken for a bad trace path.
  try {
    trace = OpenTrace(options, port);
  } catch (const std::runtime_error& error) {
    return Refuse(options.json, CommandName(options.command), kUsage,
                  std::string(error.what()) + "; give --trace a file in a folder you can write", streams);
  }
  CommandResult result;
  // Each *port relies on RunCommand, which passes no port only for Command::Ports.
  switch (options.command) {
    case Command::Ports:
      result = Ports(options, streams, trace.get());
      break;
    case Command::Info:
      result = Info(options, *port, streams, trace.get());
      break;
    case Command::Set:
      result = Set(options, *port, streams, trace.get());
      break;
    case Command::Adjust:
      result = Adjust(options, *port, streams, trace.get());
      break;
    case Command::Restore:
      result = Restore(options, *port, streams, trace.get());
      break;
  }
  // If the command throws, this line is skipped and the trace has no "end" record.
  if (trace) trace->Write("end", {{"exitCode", result.exitCode}});
  return result;
}

}  // namespace

CommandResult RunCommand(const Options& options, Streams streams) {
  if (options.command == Command::Ports) return RunTraced(options, std::nullopt, streams);
  // Tested before a port is chosen, so a script gets this answer without a scan.
  if (options.command == Command::Adjust && !Console::InputIsTerminal())
    return Refuse(options.json, "adjust", kUsage,
                  "adjust reads keys from a terminal, and standard input is none; use 'set' in "
                  "scripts",
                  streams);
  // A port given by the user is not looked up: ChoosePort gets an empty list and no scan is made.
  // The scan runs only when the choice is left to the tool.
  const PortChoice choice = options.port ? ChoosePort(options.port, {})
                                         : ChoosePort(std::nullopt, DetectedPorts(), SystemConsoles());
  if (!choice.port) return Refuse(options.json, CommandName(options.command), kUsage, choice.problem, streams);
  // Written to standard error, so standard output carries only the result.
  if (!options.port && !options.quiet) streams.err << "using " << *choice.port << '\n';
  return RunTraced(options, choice.port, streams);
}

// std::min(argc, 1) skips the program's name, yet keeps the range empty rather than reversed when
// argc is 0.
int Main(int argc, const char* const* argv, Streams streams) {
  // Known before the arguments are understood, so that even bad ones get their object.
  const bool json = std::any_of(argv + std::min(argc, 1), argv + argc,
                                [](const char* arg) { return std::string(arg) == "--json"; });
  // Only the first argument is looked at, so a line that starts with an option is refused with an
  // empty command name.
  const std::string command = argc > 1 ? CommandNamed(argv[1]) : "";
  try {
    const ParsedArguments parsed = ParseArguments(argc, argv);
    // Without options the parser has already settled the run: either a problem to report or, with
    // the success code, a text to print.
    if (!parsed.options) {
      if (parsed.exitCode != kSuccess)
        return Refuse(json, command, parsed.exitCode, parsed.problem, streams).exitCode;
      streams.out << parsed.out << std::flush;
      return parsed.exitCode;
    }
    const CommandResult result = RunCommand(*parsed.options, streams);
    // Done only after RunCommand has returned, so the PhoneRun and the trace are destroyed and the
    // output is flushed before the process may end by the signal.
    if (result.interrupt) EndAsInterrupted(*result.interrupt);
    return result.exitCode;
  } catch (const std::exception& error) {
    return Refuse(json, command, kFailure, std::string("unexpected failure: ") + error.what(), streams)
        .exitCode;
  }
}

}  // namespace cli
