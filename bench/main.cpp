// phone-contrast-bench: measures the service mode's timing in the real window, with the real
// serial driver and event-loop waits, against the virtual-phone program running as another
// process (so that this process's CPU time is the program's alone). scripts/benchmark.sh
// starts the phone and runs this.
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "PhoneLog.h"
#include "Report.h"
#include "Session.h"
#include "qt/Application.h"
#include "protocol/Frames.h"

namespace {

const char* const kUsage =
    "usage: phone-contrast-bench --device PATH --record FILE [options]\n"
    "  --device PATH        the virtual phone's device\n"
    "  --record FILE        the virtual phone's --record file\n"
    "  --figures FILE       also write the figures there, one \"name value\" a line\n"
    "  --changes N          slider moves (default 30)\n"
    "  --seed N             of the moves' moments and values (default 1)\n"
    "  --cpu-window-ms MS   CPU window while probing (default 10000); the phone must stay\n"
    "                       off for longer (virtual-phone --on-after-probes)\n";

struct Options {
  bench::SessionPlan plan;
  std::string record;
  std::string figures;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "phone-contrast-bench: " << problem << "\n" << kUsage;
  std::exit(2);
}

int Number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 1000000000)
    Usage(option + " needs a number, not \"" + text + "\"");
  return static_cast<int>(value);
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(option + " needs a value");
      return argv[++i];
    };
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (option == "--device") {
      options.plan.device = value();
    } else if (option == "--record") {
      options.record = value();
    } else if (option == "--figures") {
      options.figures = value();
    } else if (option == "--changes") {
      options.plan.changes = Number(option, value());
    } else if (option == "--seed") {
      options.plan.seed = static_cast<unsigned>(Number(option, value()));
    } else if (option == "--cpu-window-ms") {
      options.plan.cpuWindowMs = Number(option, value());
    } else {
      Usage("unknown option " + option);
    }
  }
  if (options.plan.device.empty() || options.record.empty()) Usage("--device and --record are needed");
  return options;
}

// The phone writes its record as it goes: wait until it holds the exit frame, the last
// thing the session sends.
std::optional<bench::PhoneLog> ReadRecord(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::optional<bench::PhoneLog> log;
  for (;;) {
    std::ifstream in(path);
    log = bench::ParsePhoneLog(in);
    if (log && !bench::Occurrences(log->received, protocol::ExitServiceFrame, 0,
                                   std::numeric_limits<bench::Nanos>::max())
                    .empty())
      return log;
    if (std::chrono::steady_clock::now() >= deadline) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);

  const bench::SessionRecord session = bench::RunSession(options.plan);
  for (const auto& box : session.boxes) std::printf("message box: %s\n", box.c_str());
  if (!session.failure.empty()) {
    std::fprintf(stderr, "phone-contrast-bench: %s\n", session.failure.c_str());
    return 1;
  }
  const auto log = ReadRecord(options.record);
  if (!log) {
    std::fprintf(stderr, "phone-contrast-bench: cannot read the phone's record %s\n",
                 options.record.c_str());
    return 1;
  }
  const auto a0 = bench::FirstTime(log->sent, protocol::kBootRomAnswer);
  if (!a0) {
    std::fprintf(stderr, "phone-contrast-bench: the phone's record holds no A0\n");
    return 1;
  }
  bench::Report report(*log, session, *a0);
  report.ProbePeriod();
  report.CpuWhileProbing();
  report.StartTimes();
  report.SliderLatency();
  if (!options.figures.empty() && !report.WriteFigures(options.figures)) {
    std::fprintf(stderr, "phone-contrast-bench: cannot write %s\n", options.figures.c_str());
    return 1;
  }
  return 0;
}
