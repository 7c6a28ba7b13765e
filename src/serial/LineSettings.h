// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the texts callers pass to SetLine map to line settings.
#include <string>

#include "serial/SerialDriver.h"

namespace serial {

// From the first character of the text in either case: n/k none, o/u odd, e/g even,
// m mark, s/l space; anything else (also "0" or "") gives none.
Parity ParityFromText(const std::string& text);

// The whole text compared exactly: "1" one, "1.5" or "1,5" one and a half, "2" two;
// anything else (also "") gives one stop bit.
StopBits StopBitsFromText(const std::string& text);

}  // namespace serial
