// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ModelProfile.h"

#include <cstring>

namespace protocol {

// Captions are compared by their text, since equal literals need not share one address.
bool DisplayProfile::operator==(const DisplayProfile& other) const {
  return maximum == other.maximum && std::strcmp(leftCaption, other.leftCaption) == 0 &&
         std::strcmp(rightCaption, other.rightCaption) == 0;
}

namespace {
// A plain char may be signed: without the cast, bytes from 80 up would be negative, count as blank
// and be trimmed away.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

std::string TrimModelText(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string PrintableText(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string printable;
  for (char c : text) {
    // The unsigned code also keeps both digit indexes within 0..15, so 9B comes out as \x9B.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      printable += "\\x";
      printable += kDigits[code >> 4];
      printable += kDigits[code & 0x0F];
    } else {
      printable += c;
    }
  }
  return printable;
}

std::string ModelTextFromReply(const ReplyBuffer& reply) {
  // The explicit length carries zero bytes into the string; as 00 counts as blank, zero padding at
  // the end then goes with the trim.
  std::string text(reinterpret_cast<const char*>(reply.data()) + 4, 12);
  return TrimModelText(text);
}

int QualifyingPosition(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x30 && c <= 0x43) return static_cast<int>(i) + 1;
  }
  return 0;
}

int ModelNumber(const std::string& text) {
  const int p = QualifyingPosition(text);
  const std::size_t start = p == 0 ? 0 : static_cast<std::size_t>(p - 1);
  // "S45" qualifies at position 2 and gives "45". In "C55" the C itself qualifies, so the cut is
  // "C5", which is no number.
  const std::string cut = text.substr(std::min(start, text.size()), 2);
  // A decimal integer with an optional sign, nothing else.
  std::size_t i = 0;
  bool negative = false;
  if (i < cut.size() && (cut[i] == '+' || cut[i] == '-')) negative = cut[i++] == '-';
  // Empty text and a lone sign end here as 0.
  if (i == cut.size()) return 0;
  int number = 0;
  for (; i < cut.size(); ++i) {
    if (cut[i] < '0' || cut[i] > '9') return 0;
    number = number * 10 + (cut[i] - '0');
  }
  return negative ? -number : number;
}

DisplayProfile ProfileForModel(const std::string& trimmedText) {
  switch (ModelNumber(trimmedText)) {
    case 35: case 42: case 45: case 50: return kSmallRange;
    default: break;
  }
  // These two need the whole text: their first letter qualifies, so ModelNumber returns 0 for
  // both.
  if (trimmedText == "C55" || trimmedText == "A55") return kSmallRange;
  return kLargeRange;
}

}  // namespace protocol
