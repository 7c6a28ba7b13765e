// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/TimeoutRules.h"

#include <algorithm>

namespace serial {
namespace {

using std::chrono::milliseconds;

// Products in 64 bits: 0xFFFFFFFF x count must not wrap around into a short limit.
milliseconds Total(std::uint32_t multiplier, std::uint32_t constant, std::uint32_t count) {
  // With multiplier 10, constant 100 and count 5 the limit is 10 x 5 + 100 = 150 ms.
  return milliseconds(static_cast<std::int64_t>(std::uint64_t{multiplier} * count + constant));
}

ReadStep WaitAtMost(std::optional<milliseconds> wait) {
  return ReadStep{false, wait};
}

}  // namespace

ReadStep NextReadStep(const Timeouts& t, const ReadProgress& p) {
  // Tested first, so a request for 0 bytes ends without any wait.
  if (p.got >= p.count) return ReadStep{true, std::nullopt};

  // The first call gives a wait of 0, so the driver looks once; the next call ends the read, with
  // or without bytes.
  if (t.readInterval == kMaxDword && t.readTotalMultiplier == 0 && t.readTotalConstant == 0)
    return p.looked ? ReadStep{true, std::nullopt} : WaitAtMost(milliseconds(0));

  if (t.readInterval == kMaxDword && t.readTotalMultiplier == kMaxDword &&
      t.readTotalConstant > 0 && t.readTotalConstant < kMaxDword) {
    // This case must return before the general rule below, which would multiply by 0xFFFFFFFF.
    if (p.got > 0) return ReadStep{true, std::nullopt};
    const milliseconds limit(t.readTotalConstant);
    if (p.sinceStart >= limit) return ReadStep{true, std::nullopt};
    return WaitAtMost(limit - p.sinceStart);
  }

  std::optional<milliseconds> wait;
  if (t.readTotalMultiplier != 0 || t.readTotalConstant != 0) {
    // Based on the bytes asked for, not those still missing, so the limit stays fixed during the
    // read.
    const milliseconds limit = Total(t.readTotalMultiplier, t.readTotalConstant, p.count);
    if (p.sinceStart >= limit) return ReadStep{true, std::nullopt};
    wait = limit - p.sinceStart;
  }
  if (t.readInterval != 0 && p.got > 0) {
    // "More than" the interval: a gap of exactly the interval still lets the read go on.
    const milliseconds interval(t.readInterval);
    if (p.sinceLastByte > interval) return ReadStep{true, std::nullopt};
    // With interval 20 and 5 ms gone, left is 16: the driver wakes at 21, past the interval,
    // rather than at 20 with a zero wait.
    const milliseconds left = interval - p.sinceLastByte + milliseconds(1);
    wait = wait ? std::min(*wait, left) : left;
  }
  // Still without a value if neither rule set a bound.
  return WaitAtMost(wait);
}

std::optional<std::chrono::milliseconds> WriteLimit(const Timeouts& t, std::uint32_t count) {
  if (t.writeTotalMultiplier == 0 && t.writeTotalConstant == 0) return std::nullopt;
  return Total(t.writeTotalMultiplier, t.writeTotalConstant, count);
}

}  // namespace serial
