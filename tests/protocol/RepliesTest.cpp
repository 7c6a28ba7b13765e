// SPDX-License-Identifier: GPL-3.0-or-later
// Which bytes count as the phone's answer to a frame. Frames and answers are written out
// here byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "ReplyBytes.h"

#include "protocol/Replies.h"

using namespace protocol;

namespace {

using Bytes = std::vector<Byte>;

const Bytes kPing{0x02, 0x01, 0x03, 0x14};
const Bytes kContrast{0x05, 0x02, 0x07, 0x10, 0x2A};
const Bytes kPrepare{0x14, 0x07, 0x13, 0x11, 0x8F, 0x13, 0x0A, 0x00, 0x00, 0x87};
const Bytes kReadBlock{0x14, 0x08, 0x1C, 0x14, 0x8F, 0x13, 0x00, 0x00, 0x0A, 0x00, 0x82};

}  // namespace

TEST(Replies, AnAnswerCameWholeOnlyWithItsShapeAndAllItsBytes) {
  const struct {
    const char* what;
    Bytes frame;
    Bytes reply;
    bool whole;
  } cases[] = {
      {"good ping answer", kPing, {0x02, 0x02, 0x00, 0x14, 0xAA}, true},
      {"no answer", kPing, {}, false},
      {"ping answer cut short", kPing, {0x02, 0x02, 0x00, 0x14}, false},
      {"contrast acknowledgement", kContrast, {0x05, 0x02, 0x07, 0x10, 0x00}, true},
      {"prepare acknowledgement", kPrepare, {0x14, 0x02, 0x16, 0x11, 0x00}, true},
      {"another frame's acknowledgement", kPrepare, {0x05, 0x02, 0x07, 0x10, 0x00}, false},
      {"wrong header check", kContrast, {0x05, 0x02, 0x06, 0x10, 0x00}, false},
      {"answer longer than what was read", kContrast, {0x05, 0x04, 0x01, 0x10, 0x00}, false},
      {"block after two zeros",
       kReadBlock,
       {0x00, 0x00, 0x14, 0x0C, 0x18, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x1F},
       true},
      {"block without its last byte",
       kReadBlock,
       {0x00, 0x00, 0x14, 0x0C, 0x18, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       false},
      {"noise", kReadBlock, {0xFF, 0xFE, 0x00}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerCameWhole(c.frame, Buffer(c.reply), static_cast<int>(c.reply.size())), c.whole)
        << c.what;
  }
}

TEST(Replies, AModelReplyProvesItself) {
  // 0E 0D 03 07 and twelve text bytes "S45" padded with 00.
  const Bytes good{0x0E, 0x0D, 0x03, 0x07, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    Bytes reply;
    bool answer;
  } cases[] = {
      {"the answer", good, true},
      {"cut short", Bytes(good.begin(), good.end() - 1), false},
      // The ping's answer that came late, ahead of the model reply.
      {"a late ping answer ahead",
       {0x02, 0x02, 0x00, 0x14, 0xAA, 0x0E, 0x0D, 0x03, 0x07, 'S', '4', '5', 0, 0, 0, 0},
       false},
      {"a length too short for the text",
       {0x0E, 0x05, 0x0B, 0x07, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0},
       false},
      {"another command", {0x0E, 0x0D, 0x03, 0x04, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPhoneInfoAnswer(Buffer(c.reply), static_cast<int>(c.reply.size())), c.answer)
        << c.what;
  }
}
