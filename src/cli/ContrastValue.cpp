// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ContrastValue.h"

#include <cctype>

namespace cli {

// Builds the number digit by digit in the base its prefix selects, giving up at the first
// character that does not fit.
std::optional<int> ParseContrastValue(const std::string& text) {
  int base = 10;
  std::size_t at = 0;
  // A bare "0x" stays decimal and fails at its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  }
  if (at == text.size()) return std::nullopt;
  int value = 0;
  for (; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    int digit;
    if (std::isdigit(c))
      digit = c - '0';
    else if (base == 16 && std::isxdigit(c))
      digit = std::tolower(c) - 'a' + 10;
    else
      return std::nullopt;
    value = value * base + digit;
    // Checked at each digit, so value cannot overflow however long the text.
    if (value > 255) return std::nullopt;
  }
  return value;
}

}  // namespace cli
