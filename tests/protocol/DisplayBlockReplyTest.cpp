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
    BlockProof proof;
  } cases[] = {
      {0, 15, 0, BlockProof::Checked},   {2, 17, 2, BlockProof::Checked},
      {15, 30, 15, BlockProof::Checked},
      // Leading 00 bytes push the answer past the 30 bytes first asked for: it counts once
      // the rest has been read, as its length byte says.
      {16, 31, 16, BlockProof::Checked}, {40, 55, 30, BlockProof::Checked},
      {16, 30, 16, BlockProof::None},     // its check byte has not come yet
      {0, 14, 0, BlockProof::None},       // the check byte did not come: cut short
      {0, 13, 0, BlockProof::None},      {2, 15, 2, BlockProof::None},
      {0, 0, 0, BlockProof::None},
  };
  for (const auto& c : cases) {
    const ReplyBuffer reply = Buffer(Answer(c.leadingZeros, kBlock));
    EXPECT_EQ(BlockStart(reply), c.start) << c.leadingZeros;
    const BlockAnswer answer = ReadBlockAnswer(reply, c.bytesRead);
    EXPECT_EQ(answer.proof, c.proof) << c.leadingZeros << "/" << c.bytesRead;
    if (answer.proof != BlockProof::None) {
      EXPECT_EQ(Bytes(answer.block.begin(), answer.block.end()), kBlock);
      EXPECT_EQ(answer.frame.size(), 15u);
    }
  }
}

// Only the phone's answer to the block read gives a block, and only a right check byte
// proves it by itself; bytes of another shape never give one, however they line up.
TEST(DisplayBlockReply, ARepliesShapeAndCheckByteDecide) {
  const auto late = [](Bytes lead, const Bytes& answer) {
    lead.insert(lead.end(), answer.begin(), answer.end());
    return lead;
  };
  const struct {
    const char* what;
    Bytes reply;
    BlockProof proof;
  } cases[] = {
      {"the answer", Answer(0, kBlock), BlockProof::Checked},
      {"the answer after leading zeros", Answer(3, kBlock), BlockProof::Checked},
      // n = 0E: two more payload bytes, then the check of all before it.
      {"a longer answer, checked",
       {0x14, 0x0E, 0x1A, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A,
        0x00, 0x5A, 0xF8},
       BlockProof::Checked},
      // The same with one block byte changed on the line (7F -> 7B): the old rule let it
      // pass, as it checked only n = 0C.
      {"a longer answer with a block byte changed",
       {0x14, 0x0E, 0x1A, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7B, 0x1A,
        0x00, 0x5A, 0xF8},
       BlockProof::Unchecked},
      // n = 0B: the ten bytes and no room for a check byte behind them.
      {"an answer without a check byte",
       {0x14, 0x0B, 0x1F, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A},
       BlockProof::Unchecked},
      // A contrast frame's acknowledgement that came late, ahead of the answer: a whole
      // frame of its own, stepped over (the old rule took 00 14 0C 18 14 2A 0D 11 13 0A).
      {"a late acknowledgement ahead", late({0x05, 0x02, 0x07, 0x10, 0x00}, Answer(0, kBlock)),
       BlockProof::Checked},
      {"a late acknowledgement cut short ahead", late({0x05, 0x02, 0x07, 0x10}, Answer(0, kBlock)),
       BlockProof::None},
      {"the tail of a late answer ahead", late({0x7F, 0x1A, 0x2C}, Answer(0, kBlock)), BlockProof::None},
      {"another frame's type", {0x0E, 0x0C, 0x02, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, BlockProof::None},
      {"a wrong header check", {0x14, 0x0C, 0x19, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, BlockProof::None},
      // Byte 3 is not the frame rule's: a right header and a right check byte prove it.
      {"another byte 3",
       {0x14, 0x0C, 0x18, 0x12, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA4},
       BlockProof::Checked},
      {"too short to hold a block (n = 0A)",
       {0x14, 0x0A, 0x1E, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, BlockProof::None},
      {"counting bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, BlockProof::None},
      // 14 0C 18 14, the ten bytes, the check: one bit changed on the line.
      {"a block byte changed",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7E, 0x1A, 0xA2},
       BlockProof::Unchecked},
      {"its check byte changed",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA3},
       BlockProof::Unchecked},
      {"the same, right",
       {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA2},
       BlockProof::Checked},
  };
  for (const auto& c : cases) {
    const BlockAnswer answer = ReadBlockAnswer(Buffer(c.reply), static_cast<int>(c.reply.size()));
    EXPECT_EQ(answer.proof, c.proof) << c.what;
    EXPECT_EQ(BlockFromReply(Buffer(c.reply), static_cast<int>(c.reply.size())).has_value(),
              c.proof == BlockProof::Checked)
        << c.what;
  }
}

TEST(DisplayBlockReply, AllZeroReplyGivesNoBlock) {
  ReplyBuffer reply{};
  reply[34] = 0x77;  // beyond the 30 bytes asked for
  EXPECT_EQ(BlockStart(reply), 30);
  EXPECT_FALSE(BlockFromReply(reply, 30).has_value());
}
