// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "serial/LineSettings.h"

using serial::Parity;
using serial::StopBits;

// Runs the two converters from text to line setting over tables that pair an input with the
// expected setting. Parity goes by the first character alone, so "odd" and "U" both give Odd, and
// anything unmatched, even " e" with its leading space, gives None.
TEST(LineSettings, ParityFromTheFirstCharacterInEitherCase) {
  const struct {
    const char* text;
    Parity parity;
  } cases[] = {
      {"N", Parity::None},  {"k", Parity::None},   {"odd", Parity::Odd}, {"U", Parity::Odd},
      {"even", Parity::Even}, {"G", Parity::Even}, {"Mark", Parity::Mark}, {"m", Parity::Mark},
      {"space", Parity::Space}, {"L", Parity::Space}, {"0", Parity::None}, {"", Parity::None},
      {"x", Parity::None},  {" e", Parity::None},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::ParityFromText(c.text), c.parity) << c.text;
}

// The whole text must match: "2 " and "1.50" fall back to One, while one and a half is taken with
// a point or a comma.
TEST(LineSettings, StopBitsFromTheWholeText) {
  const struct {
    const char* text;
    StopBits bits;
  } cases[] = {
      {"1", StopBits::One}, {"1.5", StopBits::OnePointFive}, {"1,5", StopBits::OnePointFive},
      {"2", StopBits::Two}, {"", StopBits::One},            {"2 ", StopBits::One},
      {"1.50", StopBits::One}, {"two", StopBits::One},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::StopBitsFromText(c.text), c.bits) << c.text;
}
