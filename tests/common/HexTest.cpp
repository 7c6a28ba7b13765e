// SPDX-License-Identifier: GPL-3.0-or-later
// Hex as the traces, the kept blocks and virtual-phone's options write and read it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/Hex.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Hex, TextOfBytes) {
  const Bytes bytes{0x05, 0xA0, 0xFF, 0x00};
  EXPECT_EQ(HexText(bytes), "05A0FF00");
  EXPECT_EQ(HexText(bytes, " "), "05 A0 FF 00");
  EXPECT_EQ(HexText(bytes, "", HexLetters::Lower), "05a0ff00");
  EXPECT_EQ(HexText(std::string_view("\x80Q", 2), ":"), "80:51") << "a string's bytes, high bit too";
  EXPECT_EQ(HexText(Bytes{}, " "), "");
}

TEST(Hex, BytesOfText) {
  const struct {
    const char* text;
    const char* ignored;
    std::optional<Bytes> bytes;
  } cases[] = {
      {"05A0ff", "", Bytes{0x05, 0xA0, 0xFF}},
      {"", "", Bytes{}},
      {"05 A0", " ", Bytes{0x05, 0xA0}},
      {"2a:11 22", " :", Bytes{0x2A, 0x11, 0x22}},
      {"0 5", " ", Bytes{0x05}},  // a pair may be split where the ignored may stand
      {"05 A0", "", std::nullopt},
      {"05A", "", std::nullopt},
      {"0G", "", std::nullopt},
      {"05-A0", " ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesFromHex(c.text, c.ignored), c.bytes) << c.text;
}

}  // namespace
