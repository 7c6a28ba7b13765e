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
      {"prepare acknowledgement behind a late contrast acknowledgement",
       kPrepare,
       {0x05, 0x02, 0x07, 0x10, 0x00, 0x14, 0x02, 0x16, 0x11, 0x00},
       true},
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
      // Byte 3 is the phone's: the frame rule promises type, length and header check.
      {"another byte 3", {0x0E, 0x0D, 0x03, 0x5A, 'C', '5', '5', ' ', 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {"a wrong header check", {0x0E, 0x0D, 0x02, 0x07, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"noise", {0xFF, 0xFF, 0xFF, 0xFF, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPhoneInfoAnswer(Buffer(c.reply), static_cast<int>(c.reply.size())), c.answer)
        << c.what;
  }
}

// How much more of an answer the read must take before it is whole: the length byte says,
// behind any leading 00 bytes, and only for what has the answer's header.
TEST(Replies, TheRestOfAnAnswerIsWhatItsLengthByteStillAsks) {
  const Bytes zeros20(20, 0x00);
  const auto after = [](Bytes lead, const Bytes& tail) {
    lead.insert(lead.end(), tail.begin(), tail.end());
    return lead;
  };
  const Bytes blockHead{0x14, 0x0C, 0x18, 0x14, 1, 2, 3, 4, 5, 6};  // 10 of its 15 bytes
  const struct {
    const char* what;
    Bytes reply;
    int asked;
    int owed;
  } cases[] = {
      {"a whole answer", {0x14, 0x02, 0x16, 0x11, 0x00}, 5, 0},
      {"nothing came", {}, 30, 0},
      {"twenty zeros, then ten bytes of the answer", after(zeros20, blockHead), 30, 5},
      {"only zeros, as many as were asked", Bytes(30, 0x00), 30, 15},
      {"only zeros, fewer than were asked: a quiet line", Bytes(12, 0x00), 30, 0},
      {"a header cut short", after(zeros20, {0x14}), 21, 2},
      {"bytes of another shape", after(zeros20, {0x05, 0x02, 0x07, 0x11}), 24, 0},
      // A late answer to an earlier frame fills what was asked: the answer is behind it.
      {"a late acknowledgement", {0x05, 0x02, 0x07, 0x10, 0x00}, 5, 15},
      {"a late acknowledgement, then the header", {0x05, 0x02, 0x07, 0x10, 0x00, 0x14, 0x0C}, 7, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerBytesOwed(kReadBlock, Buffer(c.reply), static_cast<int>(c.reply.size()), c.asked, 15),
              c.owed)
        << c.what;
  }
}

TEST(Replies, TheBootAnswerAndARestartAreFoundAmongTheBytes) {
  EXPECT_TRUE(BootBlockTaken(Bytes{0xA5}));
  EXPECT_TRUE(BootBlockTaken(Bytes{0xA0, 0xFF, 0xA5}));
  EXPECT_FALSE(BootBlockTaken(Bytes{0xA0, 0x5A}));
  EXPECT_FALSE(BootBlockTaken(Bytes{}));

  const struct {
    const char* what;
    Bytes reply;
    bool restarted;
  } cases[] = {
      {"the boot ROM's greeting", {0xA0}, true},
      {"the greeting after noise", {0xFF, 0xA0}, true},
      {"the acknowledgement", {0x14, 0x02, 0x16, 0x11, 0x00}, false},
      {"an acknowledgement holding A0", {0x14, 0x02, 0x16, 0x11, 0xA0}, false},
      {"silence", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PhoneRestarted(kPrepare, Buffer(c.reply), static_cast<int>(c.reply.size())), c.restarted)
        << c.what;
  }
}
