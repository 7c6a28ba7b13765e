// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WaitTime.h"

#include <cctype>
#include <cstdlib>

namespace cli {

std::optional<double> ParseWaitSeconds(const std::string& text) {
  std::string number = text;
  double unit = 1;
  if (!number.empty() && (number.back() == 's' || number.back() == 'm')) {
    unit = number.back() == 'm' ? 60 : 1;
    number.pop_back();
  }
  // Digits with at most one point among or after them: what strtod alone would also
  // take ("1e10", "nan", " 5") is refused.
  bool digit = false;
  int points = 0;
  for (const char c : number) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c == '.')
      ++points;
    else
      return std::nullopt;
  }
  if (!digit || points > 1) return std::nullopt;
  const double seconds = std::strtod(number.c_str(), nullptr) * unit;
  if (seconds <= 0 || seconds > kLongestWaitSeconds) return std::nullopt;
  return seconds;
}

}  // namespace cli
