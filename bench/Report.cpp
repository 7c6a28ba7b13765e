// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "Figures.h"
#include "protocol/Frames.h"

namespace bench {
namespace {

double Ms(Nanos ns) { return static_cast<double>(ns) * 1e-6; }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

constexpr double kProbePeriodMs = 110;
constexpr double kProbeToleranceMs = 5;
// 50 gaps need 51 probe bytes, about 5.5 s of probing at 110 ms; a shorter wait cannot meet the
// goal, however even it is.
constexpr std::size_t kMinProbeGaps = 50;
constexpr double kCpuGoalPercent = 1;
constexpr double kStartTolerancePercent = 5;
constexpr double kTimerPeriodMs = 120;
constexpr int kContrastFrameBytes = 5;

}  // namespace

void Report::ProbePeriod() {
  // The phone's own reading times of the probe bytes, up to its answer.
  const auto probes = TimesOf(log_.received, protocol::kProbeByte, 0, a0_);
  std::vector<double> gaps;
  // Starts at the second probe, as n probes have n - 1 gaps. With none or one the list stays
  // empty, the spread is all zero, and the count alone makes the verdict MISSED.
  for (std::size_t i = 1; i < probes.size(); ++i) gaps.push_back(Ms(probes[i] - probes[i - 1]));
  const auto period = Summarise(gaps);
  // Both the median and the 95th percentile must lie within 105 to 115 ms. The minimum and maximum
  // are printed but not judged, so a lone outlier does not fail the run.
  const bool met = period.count >= kMinProbeGaps &&
                   std::abs(period.median - kProbePeriodMs) <= kProbeToleranceMs &&
                   std::abs(period.p95 - kProbePeriodMs) <= kProbeToleranceMs;
  std::printf("probe period: %zu gaps, median %.2f ms, 95th percentile %.2f ms, min %.2f, max %.2f"
              " (goal 110 +- 5 ms): %s\n",
              period.count, period.median, period.p95, period.min, period.max, Verdict(met));
  Figure("probe_gaps", static_cast<double>(period.count));
  Figure("probe_median_ms", period.median);
  Figure("probe_p95_ms", period.p95);
  Figure("probe_min_ms", period.min);
  Figure("probe_max_ms", period.max);
}

void Report::CpuWhileProbing() {
  const SessionRecord& s = session_;
  // The window has to close before the A0, or the CPU time would include work of the start itself.
  // The check on wallSeconds also guards the two divisions below.
  const bool valid = s.cpuWindowWhileProbing && s.cpuWindowEnd < a0_ && s.wallSeconds > 0;
  if (!valid) {
    std::printf("cpu while probing: NOT MEASURED (the window was not all probing)\n");
    // Leaves without setting a figure, so the cpu_ names are absent from the written file rather
    // than zero.
    return;
  }
  const double percent = 100 * s.cpuSeconds / s.wallSeconds;
  const double wakeups = static_cast<double>(s.wakeups) / s.wallSeconds;
  std::printf("cpu while probing: %.3f %% of one core (%.1f ms over %.2f s, %.1f wake-ups/s;"
              " waited %.1f ms for a CPU) (goal under 1 %%): %s\n",
              percent, s.cpuSeconds * 1000, s.wallSeconds, wakeups, s.cpuWaitMs,
              Verdict(percent < kCpuGoalPercent));
  Figure("cpu_percent", percent);
  Figure("cpu_wakeups_per_s", wakeups);
  Figure("cpu_wait_while_probing_ms", s.cpuWaitMs);
}

// Both measurements start at the same A0 and differ in their end point. The first is left out when
// the model never showed; the second needs session_.live to be set.
void Report::StartTimes() {
  if (session_.modelStatusShown) {
    Start("ready", "\"" + session_.modelStatus + "\"", *session_.modelStatusShown,
          session_.startCpuWaitMs);
  } else {
    std::printf("A0 to the model in the status line: NOT MEASURED (the status was not seen)\n");
  }
  Start("live", "the live slider (block read too)", session_.live, session_.liveCpuWaitMs);
}

// Judges one stretch from the A0 to the given end. The traffic counted in that stretch decides
// which waits make up the floor, so each end point gets a floor of its own. The name becomes the
// prefix of the figures, as in ready_ms and ready_floor_ms.
void Report::Start(const std::string& name, const std::string& what, Nanos end, double cpuWaitMs) {
  const auto traffic = CountStartTraffic(log_, a0_, end);
  const auto floor = StartFloor(traffic);
  const double measured = Ms(end - a0_);
  // The excess as a share of the waits alone: 1040 ms against a floor of 1000 ms is +4 % and met.
  // The verdict takes the absolute value, so a start more than 5 % below the floor is MISSED too.
  const double over = 100 * (measured - floor.waitsMs) / floor.waitsMs;
  std::printf("A0 to %s: %.2f ms; floor %.2f ms (%+.2f %%) (goal within 5 %%): %s\n", what.c_str(),
              measured, floor.waitsMs, over, Verdict(std::abs(over) <= kStartTolerancePercent));
  std::printf("  floor:");
  for (const auto& part : floor.parts) std::printf(" %s %.0f;", part.what.c_str(), part.ms);
  // A pseudo-terminal moves bytes at once; a real line adds their time at 57600 baud.
  std::printf("\n  on a 57600 baud line %d + %d bytes add %.2f ms: %.2f ms against %.2f ms (%+.2f %%)\n",
              traffic.bytesToPhone, traffic.bytesFromPhone, floor.wireMs, measured + floor.wireMs,
              floor.waitsMs + floor.wireMs,
              100 * (measured - floor.waitsMs) / (floor.waitsMs + floor.wireMs));
  std::printf("  the program waited %.2f ms for a CPU on the way\n", cpuWaitMs);
  Figure(name + "_ms", measured);
  Figure(name + "_floor_ms", floor.waitsMs);
  Figure(name + "_over_pct", over);
  Figure(name + "_wire_ms", floor.wireMs);
  Figure(name + "_cpu_wait_ms", cpuWaitMs);
}

void Report::SliderLatency() {
  const auto arrivals = ContrastArrivals(log_.received, session_.live);
  // The worst case is a move just after a tick: a whole period of 120 ms, then the frame's 5 bytes
  // of 11 bits at 57600 baud, about 0.95 ms, so roughly 120.95 ms.
  const double limit = kTimerPeriodMs + WireMs(kContrastFrameBytes);
  std::vector<double> latencies;
  std::vector<std::string> lateLines;
  int lateByProgram = 0;  // late even without the time the machine kept it from a CPU
  int unsent = 0;
  for (const auto& change : session_.changes) {
    // Takes the first frame with the move's value at or after the move. This pairs them rightly
    // only because the session gives every move a different value.
    const auto it = std::find_if(arrivals.begin(), arrivals.end(), [&](const auto& a) {
      return a.value == change.value && a.time >= change.time;
    });
    if (it == arrivals.end()) {
      // A move without a frame adds no latency, so the median and maximum do not show it; the
      // count keeps the verdict from being met.
      ++unsent;
      continue;
    }
    const double ms = Ms(it->time - change.time);
    latencies.push_back(ms);
    if (ms <= limit) continue;
    // The tick that sent it: when it came, and how long the window thread was kept from
    // a CPU until then.
    const Tick* sentBy = nullptr;
    // Runs on without a break, so the last tick up to the frame's arrival wins; this needs the
    // ticks in time order.
    for (const auto& tick : session_.ticks)
      if (tick.time <= it->time) sentBy = &tick;
    // Both numbers are running totals, so their difference is the wait between the move and the
    // tick. Without a tick nothing is taken off.
    const double waited = sentBy ? sentBy->cpuWaitMs - change.cpuWaitMs : 0;
    char line[200];
    std::snprintf(line, sizeof line,
                  "  move to %d: %.2f ms; the tick came after %.2f ms, the frame was at the phone"
                  " %.2f ms later; the program waited %.2f ms for a CPU",
                  change.value, ms, sentBy ? Ms(sentBy->time - change.time) : 0,
                  sentBy ? Ms(it->time - sentBy->time) : 0, waited);
    lateLines.emplace_back(line);
    // A move of 130 ms with 15 ms of waiting comes to 115 ms, under the limit, and is put down to
    // the machine; with 5 ms it comes to 125 ms and counts against the program.
    if (ms - waited > limit) ++lateByProgram;
  }
  const auto latency = Summarise(latencies);
  const char* verdict = "MISSED";
  // The load is named as the cause only when every move was sent and none stays late once its wait
  // is taken off. It is still a MISSED.
  if (unsent == 0 && latency.max <= limit)
    verdict = "met";
  else if (unsent == 0 && lateByProgram == 0)
    verdict = "MISSED, by the machine's load alone: without its waits for a CPU each move is in time";
  std::printf("slider to frame: %zu moves, median %.2f ms, 95th percentile %.2f ms, max %.2f ms,"
              " min %.2f ms, %d never sent (goal at most %.2f ms): %s\n",
              latency.count, latency.median, latency.p95, latency.max, latency.min, unsent, limit,
              verdict);
  // The late moves were kept back so that they print below the summary they explain.
  for (const auto& line : lateLines) std::printf("%s\n", line.c_str());
  Figure("slider_moves", static_cast<double>(latency.count));
  Figure("slider_median_ms", latency.median);
  Figure("slider_p95_ms", latency.p95);
  Figure("slider_max_ms", latency.max);
  Figure("slider_unsent", unsent);

  // The spacing of the timer's own ticks, for comparison with the latencies; it has no goal and
  // does not change the verdict.
  std::vector<double> periods;
  for (std::size_t i = 1; i < session_.ticks.size(); ++i)
    periods.push_back(Ms(session_.ticks[i].time - session_.ticks[i - 1].time));
  const auto ticks = Summarise(periods);
  std::printf("  contrast timer: %zu periods, median %.2f ms, min %.2f ms, max %.2f ms\n", ticks.count,
              ticks.median, ticks.min, ticks.max);
  Figure("timer_period_min_ms", ticks.min);
  Figure("timer_period_max_ms", ticks.max);
}

bool Report::WriteFigures(const std::string& path) const {
  std::ofstream out(path);
  // The map gives the lines in order of name, and a figure set twice keeps its last value. The
  // stream's default precision writes six significant digits: 12345.678 becomes 12345.7.
  for (const auto& [name, value] : figures_) out << name << ' ' << value << '\n';
  // If the file could not be opened, the writes do nothing and this returns false.
  return static_cast<bool>(out);
}

}  // namespace bench
