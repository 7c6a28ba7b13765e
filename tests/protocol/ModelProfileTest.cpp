// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "protocol/ModelProfile.h"

using namespace protocol;

TEST(ModelProfile, WorkedExamples) {
  const struct {
    std::string text;
    int p;
    int number;
    DisplayProfile profile;
  } cases[] = {
      {"Q45", 2, 45, kSmallRange},   {"QZ50x", 3, 50, kSmallRange}, {"D42", 2, 42, kSmallRange},
      {"C55", 1, 0, kSmallRange},    {"A55", 1, 0, kSmallRange},    {"Q55", 2, 55, kLargeRange},
      {"c55", 2, 55, kLargeRange},   {"B42", 1, 0, kLargeRange},    {"045", 1, 4, kLargeRange},
      {"XYZ", 0, 0, kLargeRange},    {"", 0, 0, kLargeRange},       {"S35", 2, 35, kSmallRange},
      {"5", 1, 5, kLargeRange},      {"M5", 2, 5, kLargeRange},     {"ME45 v2", 3, 45, kSmallRange},
      {"C55 ", 1, 0, kLargeRange},   // untrimmed text is no "C55"
      {"x\xB5" "50", 3, 50, kSmallRange},  // 8-bit characters do not qualify
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QualifyingPosition(c.text), c.p) << c.text;
    EXPECT_EQ(ModelNumber(c.text), c.number) << c.text;
    EXPECT_EQ(ProfileForModel(c.text), c.profile) << c.text;
  }
  EXPECT_EQ(kSmallRange.maximum, 63);
  EXPECT_STREQ(kSmallRange.leftCaption, "white");
  EXPECT_STREQ(kSmallRange.rightCaption, "black");
  EXPECT_EQ(kLargeRange.maximum, 127);
  EXPECT_STREQ(kLargeRange.leftCaption, "blue");
  EXPECT_STREQ(kLargeRange.rightCaption, "white");
}

TEST(ModelProfile, TrimRemovesControlsAndBlanksAtBothEndsOnly) {
  const struct {
    std::string raw;
    std::string trimmed;
  } cases[] = {
      {std::string("  Q45\0\0\0\0\0\0\0", 12), "Q45"},
      {std::string("\0\0\0\0\0\0\0\0\0\0\0\0", 12), ""},
      {"            ", ""},
      {std::string("\x01S4\0" "5\x1F", 6), std::string("S4\0" "5", 4)},
      {"\x7F" "A55\x80", "\x7F" "A55\x80"},
      {"\tC 55\r\n", "C 55"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimModelText(c.raw), c.trimmed);
}

TEST(ModelProfile, TextFromReplyBytesFourToFifteen) {
  ReplyBuffer reply{};
  const Byte model[] = {0x20, 0x20, 0x51, 0x34, 0x35};  // "  Q45", then seven zero bytes
  std::copy(std::begin(model), std::end(model), reply.begin() + 4);
  reply[0] = 'X';   // header bytes are not part of the text
  reply[16] = 'Y';  // nor anything after byte 15
  EXPECT_EQ(ModelTextFromReply(reply), "Q45");
  EXPECT_EQ(ProfileForModel(ModelTextFromReply(reply)), kSmallRange);

  const std::string full = "ABCDEFGHIJKL";
  std::copy(full.begin(), full.end(), reply.begin() + 4);
  EXPECT_EQ(ModelTextFromReply(reply), full);
}

// The phone's text never reaches a terminal or a window with a control character raw.
TEST(ModelProfile, PrintableTextEscapesEveryControlCharacter) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"S45i", "S45i"},
      {"S45\x1B[2J", "S45\\x1B[2J"},
      {std::string("C5\0" "5", 4), "C5\\x005"},
      {"A\x7F" "B", "A\\x7FB"},
      {"\x9B" "31m", "\\x9B31m"},      // the one-byte CSI once Latin-1 becomes UTF-8
      {"M\xE9" "1", "M\xE9" "1"},      // é stays: it is a letter
  };
  for (const auto& c : cases) EXPECT_EQ(protocol::PrintableText(c.text), c.shown);
}
