// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <CLI/CLI.hpp>

#include "PhoneLog.h"
#include "Report.h"
#include "Session.h"
#include "qt/Application.h"
#include "protocol/Frames.h"

namespace {

struct Options {
  bench::SessionPlan plan;
  std::string record;
  std::string figures;
};

// Exits with CLI11's message and code 2 on a wrong option, 0 after --help.
Options Parse(int argc, char** argv) {
  Options options;
  CLI::App cli{"Measures the service mode's timing in the real window against virtual-phone.",
               "phone-contrast-bench"};
  const auto count = CLI::Range(0, 1000000000);
  cli.add_option("--device", options.plan.device, "the virtual phone's device")->required();
  cli.add_option("--record", options.record, "the virtual phone's --record file")->required();
  cli.add_option("--figures", options.figures,
                 "also write the figures there, one \"name value\" a line");
  cli.add_option("--changes", options.plan.changes, "slider moves (default 30)")->check(count);
  cli.add_option("--seed", options.plan.seed, "of the moves' moments and values (default 1)");
  cli.add_option("--cpu-window-ms", options.plan.cpuWindowMs,
                 "CPU window while probing (default 10000); the phone must stay off for\n"
                 "longer (virtual-phone --on-after-probes)")
      ->check(count);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::exit(cli.exit(e) == 0 ? 0 : 2);
  }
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
