// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Hex.h"

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit: 'c' is 99 - 97 + 10 = 12.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string HexText(std::span<const std::uint8_t> bytes, std::string_view separator,
                    HexLetters letters) {
  const char* digits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * (2 + separator.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += separator;
    // The high half goes first: 0x5A gives '5', then 'A'.
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

std::string HexText(std::string_view bytes, std::string_view separator, HexLetters letters) {
  // The bytes are read as unsigned, since a negative char would give a negative index into the
  // digits.
  return HexText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                 separator, letters);
}

std::optional<std::vector<std::uint8_t>> BytesFromHex(std::string_view text,
                                                      std::string_view ignored) {
  std::vector<std::uint8_t> bytes;
  int high = -1;  // the first digit of a pair, while its second is awaited
  for (const char c : text) {
    // Ignored characters are dropped before pairing, so they may even split a pair: with a blank
    // ignored, "5 5" is the byte 0x55.
    if (ignored.find(c) != std::string_view::npos) continue;
    const int value = DigitValue(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
    high = -1;
  }
  // An odd number of digits is refused, while text without digits gives an empty vector.
  if (high >= 0) return std::nullopt;
  return bytes;
}
