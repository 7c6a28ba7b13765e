#include "cli/Commands.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/Keyboard.h"
#include "cli/PhoneRun.h"
#include "cli/PortChoice.h"
#include "cli/Report.h"
#include "serial/TCommPort.h"

namespace cli {
namespace {

Format FormatOf(const Options& options) { return options.json ? Format::Json : Format::Text; }

std::vector<std::string> DetectedPorts() {
  std::vector<std::string> entries;
  TCommPort().ListPorts(entries);
  return entries;
}

// The end of a run: the result on standard output, or one line on standard error.
CommandResult Conclude(const Verdict& verdict, const std::optional<Interrupt>& interrupt,
                       const std::string& result, Streams streams) {
  if (verdict.exitCode != kSuccess) {
    streams.err << ErrorLine(verdict.line) << '\n' << std::flush;
    return {verdict.exitCode, interrupt};
  }
  streams.out << result << std::flush;
  return {kSuccess, std::nullopt};
}

CommandResult Ports(const Options& options, Streams streams) {
  const auto entries = DetectedPorts();
  if (entries.empty()) streams.err << ErrorLine("no serial port found") << '\n';
  streams.out << PortsReport(entries, FormatOf(options)) << std::flush;
  return {};
}

CommandResult Info(const Options& options, const std::string& port, Streams streams) {
  PhoneRun run(options, port, streams.err);
  std::string result;
  if (run.Start()) {
    auto& session = run.Session();
    const auto& state = session.State();
    result = InfoReport({port, session.PhoneModel(), state.sliderMaximum, state.leftCaption,
                         state.rightCaption, session.SettingsBuffer()},
                        FormatOf(options));
  }
  const Verdict verdict = run.Finish(/*blockNeeded=*/true);
  return Conclude(verdict, run.Interrupts().Caught(), result, streams);
}

CommandResult Set(const Options& options, const std::string& port, Streams streams) {
  PhoneRun run(options, port, streams.err);
  std::optional<Verdict> refused;
  bool saved = false;
  if (run.Start()) {
    auto& session = run.Session();
    const int maximum = session.State().sliderMaximum;
    if (options.value > maximum) {
      // Refused before anything is sent; the range was known only once the phone answered.
      refused = Verdict{kUsage, "contrast " + DecimalAndHex(options.value) +
                                    " is out of range for this phone (" +
                                    Latin1ToUtf8(session.PhoneModel()) + ": 0.." +
                                    std::to_string(maximum) + "); give a value from 0 to " +
                                    std::to_string(maximum)};
    } else if (!options.save || session.SettingsBufferValid()) {
      // The slider's way: the position, then the timer's tick sends it.
      session.selContrastChange(options.value);
      session.SetContrastTimerTimer();
      if (options.save && !run.MustStop()) saved = session.SaveDisplaySettings();
    }
  }
  Verdict verdict = run.Finish(/*blockNeeded=*/options.save);
  if (verdict.exitCode == kSuccess && refused) verdict = *refused;
  const std::string result =
      SetReportText({port, run.Session().PhoneModel(), options.value, saved}, FormatOf(options));
  return Conclude(verdict, run.Interrupts().Caught(), result, streams);
}

// The contrast as a bar between the two end captions, rewritten in place on a terminal.
std::string ContrastBar(const session::WindowState& state) {
  constexpr int kWidth = 32;
  const int filled = state.sliderMaximum > 0 ? state.sliderPosition * kWidth / state.sliderMaximum : 0;
  return state.leftCaption + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
         state.rightCaption + "  " + state.contrastCaption + " (" +
         std::to_string(state.sliderPosition) + ")";
}

CommandResult Adjust(const Options& options, const std::string& port, Streams streams) {
  PhoneRun run(options, port, streams.err);
  AdjustReport report{port, {}, std::nullopt, std::nullopt};
  if (run.Start()) {
    auto& session = run.Session();
    RawKeyboard keyboard;  // the terminal is put back when this goes, however the run ends
    run.Status().Line("keys: arrows or + and - move the contrast, Page Up and Page Down by 2, "
                      "s saves, r reads the stored value again, q or Enter quits");
    auto& seat = run.Seat();
    // The seat lets go of the keys, the ticks and the watcher however this block is left.
    struct Release {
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
          session.cmdExitServicemodeClick();
          break;
        case KeyAction::None:
          break;
      }
    });
    seat.RunTicks(true);
    run.Status().InPlace(ContrastBar(session.State()));
    seat.RunUntil([&] { return !session.ServiceModeActive() || run.MustStop(); });
  }
  auto& session = run.Session();
  const Verdict verdict = run.Finish(/*blockNeeded=*/false);
  report.model = session.PhoneModel();
  if (session.LastContrastSent() >= 0) report.shown = session.LastContrastSent();
  if (session.SettingsBufferValid()) report.stored = session.SettingsBuffer()[0];
  return Conclude(verdict, run.Interrupts().Caught(), AdjustReportText(report, FormatOf(options)),
                  streams);
}

}  // namespace

CommandResult RunCommand(const Options& options, Streams streams) {
  if (options.command == Command::Ports) return Ports(options, streams);
  if (options.command == Command::Adjust && !Console::InputIsTerminal()) {
    streams.err << ErrorLine("adjust reads keys from a terminal, and standard input is none; "
                             "use 'set' in scripts")
                << '\n';
    return {kUsage, std::nullopt};
  }
  const PortChoice choice = ChoosePort(options.port, options.port ? std::vector<std::string>{}
                                                                  : DetectedPorts());
  if (!choice.port) {
    streams.err << ErrorLine(choice.problem) << '\n';
    return {kUsage, std::nullopt};
  }
  if (!options.port) streams.err << "using " << *choice.port << '\n';
  switch (options.command) {
    case Command::Info:
      return Info(options, *choice.port, streams);
    case Command::Set:
      return Set(options, *choice.port, streams);
    case Command::Adjust:
      return Adjust(options, *choice.port, streams);
    case Command::Ports:
      break;
  }
  return {kFailure, std::nullopt};
}

int Main(int argc, const char* const* argv, Streams streams) {
  try {
    const ParsedArguments parsed = ParseArguments(argc, argv);
    if (!parsed.options) {
      streams.out << parsed.out << std::flush;
      if (!parsed.err.empty()) streams.err << parsed.err << '\n' << std::flush;
      return parsed.exitCode;
    }
    const CommandResult result = RunCommand(*parsed.options, streams);
    if (result.interrupt) EndAsInterrupted(*result.interrupt);
    return result.exitCode;
  } catch (const std::exception& error) {
    streams.err << ErrorLine(std::string("unexpected failure: ") + error.what()) << '\n' << std::flush;
    return kFailure;
  }
}

}  // namespace cli
