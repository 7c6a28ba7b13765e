// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "ReplyBytes.h"

#include "protocol/DisplayBlockReply.h"

using namespace protocol;

namespace {

using Bytes = std::vector<Byte>;

// The phone's answer to the block read: leadingZeros 00 bytes, 14 0C 18 14, the ten
// bytes, the check of the payload.
Bytes Answer(int leadingZeros, const Bytes& block) {
  Bytes reply(static_cast<std::size_t>(leadingZeros), 0x00);
  for (Byte b : {0x14, 0x0C, 0x18, 0x14}) reply.push_back(b);
  reply.insert(reply.end(), block.begin(), block.end());
  Byte check = 0x14;
  for (Byte b : block) check ^= b;
  reply.push_back(check);
  return reply;
}

const Bytes kBlock{0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};

}  // namespace

TEST(DisplayBlockReply, BlockStandsFourBytesAfterTheFirstNonZeroByte) {
  const struct {
    int leadingZeros;
    int bytesRead;
    int start;
    bool whole;
  } cases[] = {
      {0, 15, 0, true},   {2, 17, 2, true},   {15, 30, 15, true},
      {16, 30, 16, true},   // its check byte lies past the 30 bytes asked for
      {0, 14, 0, false},    // the check byte did not come: the answer is cut short
      {0, 13, 0, false},  {2, 15, 2, false},
      {17, 30, 17, false},  // the block would reach past the 30 bytes asked for
      {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    const ReplyBuffer reply = Buffer(Answer(c.leadingZeros, kBlock));
    EXPECT_EQ(BlockStart(reply), c.start) << c.leadingZeros;
    const auto block = BlockFromReply(reply, c.bytesRead);
    EXPECT_EQ(block.has_value(), c.whole) << c.leadingZeros << "/" << c.bytesRead;
    if (block) {
      EXPECT_EQ(Bytes(block->begin(), block->end()), kBlock);
    }
  }
}

// Only the phone's answer to the block read gives a block; bytes of another shape never
// do, however they line up.
TEST(DisplayBlockReply, ARepliesShapeDecides) {
  const auto late = [](Bytes lead, const Bytes& answer) {
    lead.insert(lead.end(), answer.begin(), answer.end());
    return lead;
  };
  const struct {
    const char* what;
    Bytes reply;
    std::optional<Bytes> block;
  } cases[] = {
      {"the answer", Answer(0, kBlock), kBlock},
      {"the answer after leading zeros", Answer(3, kBlock), kBlock},
      {"a longer answer (n = 0E)",
       {0x14, 0x0E, 0x1A, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A,
        0x00, 0x00, 0x00},
       kBlock},
      // A contrast frame's acknowledgement that came late, ahead of the answer: the block
      // would be 00 14 0C 18 14 2A 0D 11 13 0A.
      {"a late acknowledgement ahead", late({0x05, 0x02, 0x07, 0x10, 0x00}, Answer(0, kBlock)),
       std::nullopt},
      {"the tail of a late answer ahead", late({0x7F, 0x1A, 0x2C}, Answer(0, kBlock)), std::nullopt},
      {"another frame's type", {0x0E, 0x0C, 0x02, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::nullopt},
      {"a wrong header check", {0x14, 0x0C, 0x19, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::nullopt},
      {"another command", {0x14, 0x0C, 0x18, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::nullopt},
      {"too short to hold a block (n = 0A)",
       {0x14, 0x0A, 0x1E, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, std::nullopt},
      {"counting bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, std::nullopt},
      // 14 0C 18 14, the ten bytes, the check: one bit changed on the line.
      {"a block byte changed",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7E, 0x1A, 0xA2},
       std::nullopt},
      {"its check byte changed",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA3},
       std::nullopt},
      {"the same, right",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA2},
       kBlock},
  };
  for (const auto& c : cases) {
    const auto block = BlockFromReply(Buffer(c.reply), static_cast<int>(c.reply.size()));
    ASSERT_EQ(block.has_value(), c.block.has_value()) << c.what;
    if (block) {
      EXPECT_EQ(Bytes(block->begin(), block->end()), *c.block) << c.what;
    }
  }
}

TEST(DisplayBlockReply, AllZeroReplyGivesNoBlock) {
  ReplyBuffer reply{};
  reply[34] = 0x77;  // beyond the 30 bytes asked for
  EXPECT_EQ(BlockStart(reply), 30);
  EXPECT_FALSE(BlockFromReply(reply, 30).has_value());
}
