// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/LineSettings.h"

namespace serial {

Parity ParityFromText(const std::string& text) {
  // Must come first: front() on an empty string is undefined.
  if (text.empty()) return Parity::None;
  switch (text.front()) {
    case 'o': case 'O': case 'u': case 'U': return Parity::Odd;
    case 'e': case 'E': case 'g': case 'G': return Parity::Even;
    case 'm': case 'M': return Parity::Mark;
    case 's': case 'S': case 'l': case 'L': return Parity::Space;
    default: return Parity::None;  // n, k and everything else
  }
}

// Nothing is trimmed or read as a number, so "2.0" or " 2" falls through to one stop bit.
StopBits StopBitsFromText(const std::string& text) {
  if (text == "1.5" || text == "1,5") return StopBits::OnePointFive;
  if (text == "2") return StopBits::Two;
  return StopBits::One;
}

}  // namespace serial
