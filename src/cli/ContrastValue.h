// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The VALUE of "set": decimal (42) or hexadecimal with 0x (0x2A), as the window's contrast
// label writes it. Whether the phone takes it is decided once the phone is known.
#include <optional>
#include <string>

namespace cli {

// Digits only (no sign, no blanks); nothing when the text is no such number or too large
// for any contrast (above 255).
std::optional<int> ParseContrastValue(const std::string& text);

}  // namespace cli
