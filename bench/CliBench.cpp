// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-cli-bench: measures "phone-contrast-cli info" as a script runs it, against
// the virtual-phone program in a process of its own: the tool's start-up to its first
// probe byte, its CPU use while it waits for the phone's power-on, and the time from the
// phone's A0 to the result on standard output against the floor of the protocol's waits.
// scripts/benchmark.sh starts the phone and runs this.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "ChildProcess.h"
#include "Figures.h"
#include "PhoneLog.h"
#include "protocol/Frames.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Nanos;

constexpr double kCpuGoalPercent = 1;
constexpr double kStartTolerancePercent = 5;
constexpr auto kCpuWindowStart = std::chrono::milliseconds(500);

[[noreturn]] void Fail(const std::string& problem) {
  std::cerr << "phone-contrast-cli-bench: " << problem << "\n";
  std::exit(1);
}

Nanos Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double Ms(Nanos ns) { return static_cast<double>(ns) * 1e-6; }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// CPU time of all the process's threads, as the kernel counts it for another process.
double CpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec cpu{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &cpu) != 0) return -1;
  return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
}

// How often the tool went to sleep and woke again.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

// The phone writes its record as it goes: wait until it holds the exit frame.
std::optional<bench::PhoneLog> ReadRecord(const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  std::optional<bench::PhoneLog> log;
  for (;;) {
    std::ifstream in(path);
    log = bench::ParsePhoneLog(in);
    if (log && !bench::Occurrences(log->received, protocol::ExitServiceFrame, 0,
                                   std::numeric_limits<Nanos>::max())
                    .empty())
      return log;
    if (Clock::now() >= deadline) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct Figures {
  std::vector<std::pair<std::string, double>> values;
  void Add(const std::string& name, double value) { values.emplace_back("cli_" + name, value); }
};

}  // namespace

int main(int argc, char** argv) {
  std::string cli, device, record, figuresPath, tracePath;
  int cpuWindowMs = 10000;
  CLI::App app{"Measures phone-contrast-cli's timing against virtual-phone.",
               "phone-contrast-cli-bench"};
  app.add_option("--cli", cli, "the phone-contrast-cli program")->required();
  app.add_option("--device", device, "the virtual phone's device")->required();
  app.add_option("--record", record, "the virtual phone's --record file")->required();
  app.add_option("--figures", figuresPath, "also write the figures there, one \"name value\" a line");
  app.add_option("--cpu-window-ms", cpuWindowMs,
                 "CPU window while waiting for power-on (default 10000); the phone must stay\n"
                 "off for longer (virtual-phone --on-after-probes)")
      ->check(CLI::Range(0, 1000000000));
  app.add_option("--trace", tracePath, "run the tool with --trace FILE, to measure what the trace costs");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  // The tool as a script starts it: results on a pipe, status lines to a file.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) Fail("cannot open /dev/null");
  std::vector<std::string> args{"info", "--port", device, "--json"};
  if (!tracePath.empty()) args.insert(args.end(), {"--trace", tracePath});
  const Nanos spawned = Now();
  testproc::ChildProcess tool(cli, args, null, out[1], null);
  ::close(out[1]);
  ::close(null);
  if (!tool.Started()) Fail("cannot start " + cli);
  const pid_t pid = tool.Id();

  // The CPU window, while the phone is still off.
  std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(spawned)) + kCpuWindowStart);
  const Nanos windowStart = Now();
  const double cpuStart = CpuSeconds(pid);
  const long switchesStart = VoluntarySwitches(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(cpuWindowMs));
  const Nanos windowEnd = Now();
  const double cpuEnd = CpuSeconds(pid);
  const long switchesEnd = VoluntarySwitches(pid);

  // The result: when its first byte reaches the pipe.
  std::string result;
  std::optional<Nanos> resultAt;
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, 60000) <= 0) Fail("no result within 60 s");
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (!resultAt) resultAt = Now();
    result.append(buffer, static_cast<std::size_t>(n));
  }
  // Its standard output is closed: it is ending, or has ended.
  const testproc::Exit exit = tool.Wait();
  if (!exit.inTime || exit.code != 0 || !resultAt)
    Fail("phone-contrast-cli info did not succeed (exit " + std::to_string(exit.code) + ")");

  const auto log = ReadRecord(record);
  if (!log) Fail("cannot read the phone's record " + record);
  const auto a0 = bench::FirstTime(log->sent, protocol::kBootRomAnswer);
  const auto firstProbe = bench::FirstTime(log->received, protocol::kProbeByte);
  if (!a0 || !firstProbe) Fail("the phone's record holds no probe or no A0");

  Figures figures;
  while (!result.empty() && result.back() == '\n') result.pop_back();
  std::printf("phone-contrast-cli info: exit 0, result %s\n", result.c_str());

  const double startupMs = Ms(*firstProbe - spawned);
  std::printf("cli start-up to the first probe byte: %.2f ms\n", startupMs);
  figures.Add("startup_ms", startupMs);

  if (*a0 > windowEnd && cpuStart >= 0 && cpuEnd >= 0) {
    const double wall = static_cast<double>(windowEnd - windowStart) * 1e-9;
    const double percent = 100 * (cpuEnd - cpuStart) / wall;
    const double wakeups = static_cast<double>(switchesEnd - switchesStart) / wall;
    std::printf("cli cpu while waiting for power-on: %.3f %% of one core (%.1f ms over %.2f s,"
                " %.1f wake-ups/s) (goal under 1 %%): %s\n",
                percent, (cpuEnd - cpuStart) * 1000, wall, wakeups, Verdict(percent < kCpuGoalPercent));
    figures.Add("cpu_percent", percent);
    figures.Add("cpu_wakeups_per_s", wakeups);
  } else {
    std::printf("cli cpu while waiting for power-on: NOT MEASURED (the phone came up within the window)\n");
  }

  const auto traffic = bench::CountStartTraffic(*log, *a0, *resultAt);
  const auto floor = bench::StartFloor(traffic);
  const double measured = Ms(*resultAt - *a0);
  const double over = 100 * (measured - floor.waitsMs) / floor.waitsMs;
  std::printf("cli A0 to the result on standard output: %.2f ms; floor %.2f ms (%+.2f %%)"
              " (goal within 5 %%): %s\n",
              measured, floor.waitsMs, over, Verdict(std::abs(over) <= kStartTolerancePercent));
  std::printf("  floor:");
  for (const auto& part : floor.parts) std::printf(" %s %.0f;", part.what.c_str(), part.ms);
  std::printf("\n  on a 57600 baud line %d + %d bytes add %.2f ms: %.2f ms against %.2f ms (%+.2f %%)\n",
              traffic.bytesToPhone, traffic.bytesFromPhone, floor.wireMs, measured + floor.wireMs,
              floor.waitsMs + floor.wireMs, 100 * (measured - floor.waitsMs) / (floor.waitsMs + floor.wireMs));
  figures.Add("info_ms", measured);
  figures.Add("info_floor_ms", floor.waitsMs);
  figures.Add("info_over_pct", over);

  if (!figuresPath.empty()) {
    std::ofstream file(figuresPath);
    for (const auto& [name, value] : figures.values) file << name << ' ' << value << '\n';
    if (!file) Fail("cannot write " + figuresPath);
  }
  return 0;
}
