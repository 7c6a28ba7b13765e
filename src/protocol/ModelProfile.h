// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the phone's model reply to its display profile.
#include <string>

#include "protocol/Frames.h"

namespace protocol {

struct DisplayProfile {
  int maximum;              // the slider runs from 0 to this
  const char* leftCaption;  // what the low end of the slider means
  const char* rightCaption;
  bool operator==(const DisplayProfile& other) const;
};

inline constexpr DisplayProfile kSmallRange{63, "white", "black"};
inline constexpr DisplayProfile kLargeRange{127, "blue", "white"};
// A phone that did not say its model: the range both profiles share, so no value goes
// beyond what the phone can take, and ends that claim no colour.
inline constexpr DisplayProfile kUnknownModelRange{63, "low", "high"};

// Reply bytes 4..15 as twelve characters (zero bytes included), trimmed.
std::string ModelTextFromReply(const ReplyBuffer& reply);

// Removes characters 00..20 from the front, then from the back.
std::string TrimModelText(const std::string& text);

// 1-based position of the first character 30..43 ('0'..'9', ':'..'@', 'A'..'C'); 0: none.
int QualifyingPosition(const std::string& text);

// The two characters from the qualifying position (from the first when none qualifies)
// read as a decimal number; 0 when they are no number.
int ModelNumber(const std::string& text);

// The phone's text as a terminal, a window or a file may show it: every control
// character (00..1F, 7F, and 80..9F, the C1 controls once the Latin-1 text is UTF-8)
// written as \xNN, so no byte of the phone's can ring a bell or move a cursor.
std::string PrintableText(const std::string& text);

// Small range for the numbers 35, 42, 45 and 50 and for "C55" and "A55"; else large.
DisplayProfile ProfileForModel(const std::string& trimmedText);

}  // namespace protocol
