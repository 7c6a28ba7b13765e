// SPDX-License-Identifier: GPL-3.0-or-later
// What may be judged of each reply: the ping's five bytes, the model text's place, the
// block's place and proof, and of an acknowledgement only that bytes came. Every other
// byte is varied here, so that a check that reads more than the phone promises fails.
#include <gtest/gtest.h>

#include <vector>

#include "ReplyBytes.h"

#include "protocol/Replies.h"

using namespace protocol;

namespace {

using Bytes = std::vector<Byte>;

Bytes Join(Bytes lead, const Bytes& tail) {
  lead.insert(lead.end(), tail.begin(), tail.end());
  return lead;
}

int Count(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

const Bytes kBlock{0x2C, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
// 14 0C 18 14, the block, its check byte A4 (14 XOR the ten block bytes).
const Bytes kCheckedAnswer = Join({0x14, 0x0C, 0x18, 0x14}, Join(kBlock, {0xA4}));

}  // namespace

TEST(Replies, ThePingIsAnsweredByItsFiveBytesBehindZerosAndLateAnswers) {
  const struct {
    const char* what;
    Bytes reply;
    bool good;
  } cases[] = {
      {"the good answer", {0x02, 0x02, 0x00, 0x14, 0xAA}, true},
      {"behind two 00 bytes", {0x00, 0x00, 0x02, 0x02, 0x00, 0x14, 0xAA}, true},
      {"behind a late acknowledgement", {0x05, 0x02, 0x07, 0x10, 0x00, 0x02, 0x02, 0x00, 0x14, 0xAA}, true},
      {"cut short", {0x02, 0x02, 0x00, 0x14}, false},
      {"one byte other", {0x02, 0x02, 0x00, 0x14, 0xAB}, false},
      {"behind noise", {0xFF, 0x02, 0x02, 0x00, 0x14, 0xAA}, false},
      {"silence", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGoodPingAnswer(Buffer(c.reply), Count(c.reply)), c.good) << c.what;
  }
}

TEST(Replies, TheModelAnswerIsItsSixteenBytesWhateverItsHeader) {
  EXPECT_TRUE(ModelAnswerCame(16));
  EXPECT_TRUE(ModelAnswerCame(20));
  EXPECT_FALSE(ModelAnswerCame(15));
  EXPECT_FALSE(ModelAnswerCame(0));
}

TEST(Replies, TheBlockStandsFourAfterTheFirstNonZeroByteWhateverSurroundsIt) {
  const struct {
    const char* what;
    Bytes reply;
    bool block;
    bool checked;
  } cases[] = {
      {"a checked answer", kCheckedAnswer, true, true},
      {"behind three 00 bytes", Join(Bytes(3, 0x00), kCheckedAnswer), true, true},
      {"behind twenty 00 bytes", Join(Bytes(20, 0x00), kCheckedAnswer), true, true},
      // Bytes 1 to 3 and the tail are the phone's: the block is still there, unproven.
      {"another header", Join({0x5A, 0x00, 0xFF, 0x01}, Join(kBlock, {0xA4})), true, false},
      {"another type", Join({0x05, 0x0C, 0x09, 0x14}, Join(kBlock, {0xA4})), true, false},
      {"a wrong check byte", Join({0x14, 0x0C, 0x18, 0x14}, Join(kBlock, {0xA5})), true, false},
      {"no check byte", Join({0x14, 0x0B, 0x1F, 0x14}, kBlock), true, false},
      {"byte 3 other, the check byte over it", Join({0x14, 0x0C, 0x18, 0x77}, Join(kBlock, {0xC7})), true, true},
      {"a longer frame, checked", Join({0x14, 0x0D, 0x19, 0x14}, Join(kBlock, {0x42, 0xE6})), true, true},
      {"cut short in the block", Bytes(kCheckedAnswer.begin(), kCheckedAnswer.begin() + 13), false, false},
      {"only zeros", Bytes(30, 0x00), false, false},
      {"silence", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BlockAnswer answer = ReadBlockAnswer(Buffer(c.reply), Count(c.reply));
    ASSERT_EQ(answer.block.has_value(), c.block);
    if (answer.block) {
      EXPECT_EQ(Bytes(answer.block->begin(), answer.block->end()), kBlock);
    }
    EXPECT_EQ(answer.checked, c.checked);
  }
}

// How much more a read must take: only what the promises need, never what an
// acknowledgement's or a model answer's bytes seem to say of their length.
TEST(Replies, TheRestOfAnAnswerIsWhatThePromisesStillNeed) {
  const Bytes blockHead{0x14, 0x0C, 0x18, 0x14, 1, 2, 3, 4, 5, 6};  // 10 of its 15 bytes
  const struct {
    const char* what;
    Answer kind;
    Bytes reply;
    int asked;
    int owed;
  } cases[] = {
      {"a whole block answer", Answer::Block, kCheckedAnswer, 30, 0},
      {"twenty zeros, then ten bytes of the block answer", Answer::Block, Join(Bytes(20, 0), blockHead), 30, 5},
      {"only zeros, as many as were asked", Answer::Block, Bytes(30, 0x00), 30, 5},
      {"only zeros, fewer than were asked: a quiet line", Answer::Block, Bytes(12, 0x00), 30, 0},
      {"a block without a type-14 frame: its ten bytes", Answer::Block, Join(Bytes(20, 0), {0x33, 1, 2, 3, 4, 5}), 26, 8},
      {"nothing came", Answer::Block, {}, 30, 0},
      {"a ping answer behind zeros", Answer::Ping, Join(Bytes(5, 0), {0x02, 0x02}), 7, 3},
      {"a ping of noise", Answer::Ping, {0x05, 0x05, 0x05, 0x05, 0x05}, 5, 0},
      {"five 00 bytes to a ping", Answer::Ping, Bytes(5, 0x00), 5, 5},
      // Any bytes are an acknowledgement: their type or length byte asks for nothing.
      {"an acknowledgement that looks long", Answer::Ack, {0x14, 0x40, 0x54, 0x11, 0x00}, 5, 0},
      {"five 00 bytes as an acknowledgement", Answer::Ack, Bytes(5, 0x00), 5, 0},
      {"a model answer whose length byte says more", Answer::PhoneInfo, Bytes(16, 0x7F), 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BytesOwed(c.kind, Buffer(c.reply), Count(c.reply), c.asked, 5), c.owed) << c.what;
  }
}

// Whether bytes may still come for this exchange, to be drained before the next frame.
TEST(Replies, AnAnswerCameWholeByItsCountAlone) {
  const struct {
    const char* what;
    Answer kind;
    Bytes reply;
    int asked;
    bool whole;
  } cases[] = {
      {"five bytes of another type", Answer::Ack, {0x33, 0x02, 0x31, 0x11, 0x00}, 5, true},
      {"five 00 bytes", Answer::Ack, Bytes(5, 0x00), 5, true},
      {"three bytes", Answer::Ack, {0x14, 0x02, 0x16}, 5, false},
      {"silence", Answer::Ack, {}, 5, false},
      {"the good ping answer", Answer::Ping, {0x02, 0x02, 0x00, 0x14, 0xAA}, 5, true},
      {"a ping answered otherwise", Answer::Ping, {0x02, 0x02, 0x00, 0x14, 0xAB}, 5, false},
      {"sixteen model bytes of any header", Answer::PhoneInfo, Bytes(16, 0xEE), 16, true},
      {"a checked block answer", Answer::Block, kCheckedAnswer, 30, true},
      {"a block answer without its check byte", Answer::Block, Bytes(kCheckedAnswer.begin(), kCheckedAnswer.end() - 1), 30, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerCameWhole(c.kind, Buffer(c.reply), Count(c.reply), c.asked), c.whole) << c.what;
  }
}

TEST(Replies, TheBootAnswerIsFoundAmongTheBytesAndTheEchoIsTheWholeFrame) {
  EXPECT_TRUE(BootBlockTaken(Bytes{0xA5}));
  EXPECT_TRUE(BootBlockTaken(Bytes{0xA0, 0xFF, 0xA5}));
  EXPECT_FALSE(BootBlockTaken(Bytes{0xA0, 0x5A}));
  EXPECT_FALSE(BootBlockTaken(Bytes{}));

  const Bytes ping{0x02, 0x01, 0x03, 0x14};
  EXPECT_EQ(EchoLength(ping, Bytes{0x02, 0x01, 0x03, 0x14, 0x02, 0x02}), 4u);
  EXPECT_EQ(EchoLength(ping, Bytes{0x02, 0x02, 0x00, 0x14, 0xAA}), 1u);
  EXPECT_EQ(EchoLength(ping, Bytes{0x02, 0x01}), 2u);
  EXPECT_EQ(EchoLength(ping, Bytes{}), 0u);
}
