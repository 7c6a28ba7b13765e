// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TimeoutRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using serial::kMaxDword;
using serial::NextReadStep;
using serial::ReadProgress;
using serial::ReadStep;
using serial::Timeouts;
using std::chrono::milliseconds;

constexpr std::optional<milliseconds> kNoLimit = std::nullopt;

struct ReadCase {
  const char* what;
  Timeouts timeouts;  // interval, multiplier, constant, (write multiplier, write constant)
  ReadProgress progress;  // count, got, looked, since start, since last byte
  bool done;
  std::optional<milliseconds> wait;
};

ReadProgress At(std::uint32_t count, std::uint32_t got, int sinceStartMs, int sinceLastMs = 0,
                bool looked = true) {
  return {count, got, looked, milliseconds(sinceStartMs), milliseconds(sinceLastMs)};
}

TEST(NextReadStep, FollowsTheComPortReadRules) {
  const std::vector<ReadCase> cases = {
      // Count reached ends the read whatever the time-outs say.
      {"count reached", {0, 0, 100}, At(5, 5, 3), true, kNoLimit},
      {"nothing asked for", {0, 0, 0}, At(0, 0, 0, 0, false), true, kNoLimit},
      // Total limit: multiplier x count + constant, measured from the start.
      {"total, constant only", {0, 0, 100}, At(5, 0, 0, 0, false), false, milliseconds(100)},
      {"total, part used", {0, 0, 100}, At(5, 2, 40, 10), false, milliseconds(60)},
      {"total, multiplier only", {0, 20, 0}, At(5, 0, 30), false, milliseconds(70)},
      {"total, both", {0, 10, 50}, At(30, 0, 0), false, milliseconds(350)},
      {"total reached exactly", {0, 0, 100}, At(5, 1, 100, 50), true, kNoLimit},
      {"total passed", {0, 0, 100}, At(5, 0, 250), true, kNoLimit},
      {"total of huge multiplier does not wrap", {0, kMaxDword, 0}, At(2, 0, 0), false,
       milliseconds(2 * std::int64_t{kMaxDword})},
      // Interval: only once the first byte came, and only when the gap is more than it.
      {"interval waits for first byte without limit", {50, 0, 0}, At(5, 0, 400), false,
       kNoLimit},
      {"interval after a byte", {50, 0, 0}, At(5, 1, 400, 20), false, milliseconds(31)},
      {"gap equal to interval goes on", {50, 0, 0}, At(5, 1, 400, 50), false, milliseconds(1)},
      {"gap longer than interval ends", {50, 0, 0}, At(5, 1, 400, 51), true, kNoLimit},
      {"interval sooner than total", {50, 0, 1000}, At(5, 2, 100, 10), false, milliseconds(41)},
      {"total sooner than interval", {50, 0, 1000}, At(5, 2, 990, 10), false, milliseconds(10)},
      {"no byte yet: only total counts", {50, 0, 1000}, At(5, 0, 990, 990), false,
       milliseconds(10)},
      // All zero: block until count bytes.
      {"all zero blocks", {0, 0, 0}, At(5, 4, 10000, 10000), false, kNoLimit},
      // Interval MAXDWORD, totals 0: take what is there and return at once.
      {"immediate, first look", {kMaxDword, 0, 0}, At(5, 0, 0, 0, false), false,
       milliseconds(0)},
      {"immediate, after the look, none", {kMaxDword, 0, 0}, At(5, 0, 0), true, kNoLimit},
      {"immediate, after the look, some", {kMaxDword, 0, 0}, At(5, 3, 0), true, kNoLimit},
      // Interval and multiplier MAXDWORD, 0 < constant < MAXDWORD: return on any byte.
      {"any byte, none yet", {kMaxDword, kMaxDword, 200}, At(5, 0, 50), false,
       milliseconds(150)},
      {"any byte, one came", {kMaxDword, kMaxDword, 200}, At(5, 1, 50), true, kNoLimit},
      {"any byte, constant passed", {kMaxDword, kMaxDword, 200}, At(5, 0, 200), true,
       kNoLimit},
      // Constant MAXDWORD is not the special case: a plain, enormous total.
      {"any byte needs constant below MAXDWORD", {kMaxDword, kMaxDword, kMaxDword},
       At(1, 0, 0), false, milliseconds(2 * std::int64_t{kMaxDword})},
      // MAXDWORD interval with a total is no special case either: bytes do not end it.
      {"MAXDWORD interval with total", {kMaxDword, 0, 100}, At(5, 1, 10, 5), false,
       milliseconds(90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadStep step = NextReadStep(c.timeouts, c.progress);
    EXPECT_EQ(step.done, c.done);
    EXPECT_EQ(step.wait, c.wait);
  }
}

TEST(WriteLimit, IsMultiplierTimesCountPlusConstantOrNone) {
  struct Case {
    std::uint32_t multiplier, constant, count;
    std::optional<milliseconds> limit;
  };
  const std::vector<Case> cases = {
      {0, 0, 19, kNoLimit},
      {0, 500, 19, milliseconds(500)},
      {10, 0, 19, milliseconds(190)},
      {10, 500, 106, milliseconds(1560)},
      {kMaxDword, kMaxDword, 3, milliseconds(4 * std::int64_t{kMaxDword})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.multiplier) + " x " + std::to_string(c.count) + " + " +
                 std::to_string(c.constant));
    EXPECT_EQ(serial::WriteLimit(Timeouts{0, 0, 0, c.multiplier, c.constant}, c.count), c.limit);
  }
}

}  // namespace
