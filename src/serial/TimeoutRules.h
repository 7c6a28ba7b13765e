// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the five serial time-outs bound a read or a write, by the rules of a Win32 COM port
// (COMMTIMEOUTS). Pure arithmetic, so that every driver that waits with its own OS call
// keeps the same promise, and so that the rules can be checked without a clock.
#include <chrono>
#include <cstdint>
#include <optional>

#include "serial/SerialDriver.h"

namespace serial {

// 0xFFFFFFFF, the value that gives the read time-outs their special meanings.
inline constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Where a read stands when the driver asks whether, and how long, it may wait.
struct ReadProgress {
  std::uint32_t count = 0;  // bytes asked for
  std::uint32_t got = 0;    // bytes come so far
  bool looked = false;      // the device has been asked for bytes at least once
  std::chrono::milliseconds sinceStart{0};
  std::chrono::milliseconds sinceLastByte{0};  // only looked at once got > 0
};

struct ReadStep {
  bool done = false;  // the read ends now with what came; a time-out is no failure
  // How long the driver may wait for more bytes before asking again; no value: no limit.
  std::optional<std::chrono::milliseconds> wait;
  bool operator==(const ReadStep&) const = default;
};

// The read ends when count bytes came; when the total limit (multiplier x count +
// constant, if either is not 0) has passed since the start; or, once a byte came, when
// more than the interval time-out has passed since the last one. Two special cases:
// interval 0xFFFFFFFF with both totals 0 returns at once what is already there, and
// interval and multiplier 0xFFFFFFFF with 0 < constant < 0xFFFFFFFF returns as soon as
// any byte is there, or after constant ms with none. All three 0: wait for count bytes.
ReadStep NextReadStep(const Timeouts& timeouts, const ReadProgress& progress);

// The total time a write of count bytes may take; no value when both write time-outs
// are 0 (no limit).
std::optional<std::chrono::milliseconds> WriteLimit(const Timeouts& timeouts,
                                                    std::uint32_t count);

}  // namespace serial
