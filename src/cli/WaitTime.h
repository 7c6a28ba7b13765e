// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time of --wait as people type it: a number of seconds (30, 2.5), or with a unit
// (30s, 2m).
#include <optional>
#include <string>

namespace cli {

// The longest --wait taken: beyond a day, leaving --wait out says it better.
inline constexpr double kLongestWaitSeconds = 86400;

// Seconds above 0 and at most a day; nothing for any other text (no sign, exponent,
// "nan" or "inf", no blanks).
std::optional<double> ParseWaitSeconds(const std::string& text);

}  // namespace cli
