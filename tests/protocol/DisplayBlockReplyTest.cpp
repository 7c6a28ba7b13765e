#include <gtest/gtest.h>

#include "protocol/DisplayBlockReply.h"

using namespace protocol;

namespace {

// leadingZeros 00 bytes, a 4-byte header, the block, a check byte.
ReplyBuffer Reply(int leadingZeros, const DisplayBlock& block) {
  ReplyBuffer reply{};
  int i = leadingZeros;
  for (Byte b : {0x14, 0x0B, 0x1F, 0x14}) reply[i++] = b;
  for (Byte b : block) reply[i++] = b;
  return reply;
}

const DisplayBlock kBlock{0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

TEST(DisplayBlockReply, BlockStandsFourBytesAfterTheFirstNonZeroByte) {
  const struct {
    int leadingZeros;
    int bytesRead;
    int start;
    bool whole;
  } cases[] = {
      {0, 30, 0, true},   {2, 30, 2, true},   {16, 30, 16, true},
      {0, 14, 0, true},   {0, 13, 0, false},  {2, 15, 2, false},
      {17, 30, 17, false},  // the block would reach past the 30 bytes asked for
      {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    const ReplyBuffer reply = Reply(c.leadingZeros, kBlock);
    EXPECT_EQ(BlockStart(reply), c.start) << c.leadingZeros;
    const auto block = BlockFromReply(reply, c.bytesRead);
    EXPECT_EQ(block.has_value(), c.whole) << c.leadingZeros << "/" << c.bytesRead;
    if (block) {
      EXPECT_EQ(*block, kBlock);
    }
  }
}

TEST(DisplayBlockReply, AllZeroReplyGivesNoBlock) {
  ReplyBuffer reply{};
  reply[34] = 0x77;  // beyond the 30 bytes asked for
  EXPECT_EQ(BlockStart(reply), 30);
  EXPECT_FALSE(BlockFromReply(reply, 30).has_value());
}

TEST(DisplayBlockReply, FirstByteNotZeroMeansBytesFourToThirteen) {
  ReplyBuffer reply{};
  for (int i = 0; i < 30; ++i) reply[i] = static_cast<Byte>(i + 1);
  const auto block = BlockFromReply(reply, 30);
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, (DisplayBlock{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}
