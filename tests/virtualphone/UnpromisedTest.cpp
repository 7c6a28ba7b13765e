// SPDX-License-Identifier: GPL-3.0-or-later
// The varying phone keeps what a phone promises and varies the rest for real: a test
// against it proves something only when the answers it draws differ in every byte the
// program may not judge, in the ways real phones differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "PhoneReplies.h"
#include "Unpromised.h"

using vphone::Bytes;
using vphone::FrameKind;
using vphone::Unpromised;

namespace {

constexpr int kSeeds = 400;

const Bytes kGoodPing{0x02, 0x02, 0x00, 0x14, 0xAA};
const protocol::DisplayBlock kBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

std::size_t FirstNotZero(const Bytes& bytes) {
  return static_cast<std::size_t>(std::find_if(bytes.begin(), bytes.end(), [](auto b) { return b != 0; }) -
                                  bytes.begin());
}

// A right check byte of a type-14 frame at k: the last payload byte, where n puts it, is
// the XOR of the payload bytes before it.
bool CheckByteRight(const Bytes& reply, std::size_t k) {
  if (reply.size() < k + 3 || reply[k] != 0x14 || reply[k + 1] == 0) return false;
  const std::size_t last = k + 2 + reply[k + 1];
  if (last >= reply.size()) return false;
  protocol::Byte x = 0;
  for (std::size_t i = k + 3; i < last; ++i) x ^= reply[i];
  return x == reply[last];
}

}  // namespace

TEST(Unpromised, KeepsThePromisedBytes) {
  std::set<std::size_t> pingZeros, blockZeros, blockLengths;
  int checkRight = 0;
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    Unpromised phone(seed);
    const Bytes ping = phone.Vary(FrameKind::Ping, kGoodPing);
    ASSERT_GE(ping.size(), 5u);
    EXPECT_EQ(Bytes(ping.end() - 5, ping.end()), kGoodPing);
    EXPECT_EQ(FirstNotZero(ping), ping.size() - 5) << "only 00 bytes ahead of it";
    pingZeros.insert(ping.size() - 5);

    const Bytes model = phone.Vary(FrameKind::PhoneInfo, vphone::PhoneInfoReply(vphone::ModelBytes("Q55")));
    ASSERT_EQ(model.size(), 16u);
    EXPECT_EQ(Bytes(model.begin() + 4, model.end()),
              (Bytes{'Q', '5', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const Bytes block = phone.Vary(FrameKind::ReadBlock, vphone::ReadBlockReply(kBlock, 2));
    const std::size_t k = FirstNotZero(block);
    ASSERT_LE(k + 14, block.size());
    EXPECT_LE(block.size(), 30u) << "the block read asks for 30 bytes";
    EXPECT_EQ(Bytes(block.begin() + static_cast<long>(k + 4), block.begin() + static_cast<long>(k + 14)),
              Bytes(kBlock.begin(), kBlock.end()));
    blockZeros.insert(k);
    blockLengths.insert(block.size() - k);
    checkRight += CheckByteRight(block, k);
  }
  EXPECT_GE(pingZeros.size(), 3u) << "runs of 00 of several lengths ahead of the ping answer";
  EXPECT_GE(blockZeros.size(), 4u);
  EXPECT_GE(blockLengths.size(), 8u) << "tails of many lengths after the block";
  EXPECT_LT(checkRight, kSeeds / 10) << "mostly proven only by two reads that agree";
}

TEST(Unpromised, VariesWhatIsNotPromised) {
  int modelHeadersOther = 0;
  int blockHeadersOther = 0;
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    Unpromised phone(seed);
    const Bytes model = phone.Vary(FrameKind::PhoneInfo, vphone::PhoneInfoReply(vphone::ModelBytes("Q55")));
    modelHeadersOther += Bytes(model.begin(), model.begin() + 4) != Bytes{0x0E, 0x0D, 0x03, 0x07};
    const Bytes block = phone.Vary(FrameKind::ReadBlock, vphone::ReadBlockReply(kBlock, 0));
    const std::size_t k = FirstNotZero(block);
    blockHeadersOther += Bytes(block.begin() + static_cast<long>(k), block.begin() + static_cast<long>(k + 4)) !=
                         Bytes{0x14, 0x0C, 0x18, 0x14};
  }
  EXPECT_GT(modelHeadersOther, kSeeds * 9 / 10);
  EXPECT_GT(blockHeadersOther, kSeeds * 9 / 10);

  // Acknowledgements: any five bytes. Among them five 00 bytes, answers of another type
  // than the frame's, and an A0 that is no boot ROM's greeting.
  const struct {
    FrameKind kind;
    Bytes plain;
  } acks[] = {{FrameKind::SetContrast, vphone::Acknowledgement(0x05, 0x10)},
              {FrameKind::WritePrepare, vphone::Acknowledgement(0x14, 0x11)},
              {FrameKind::WriteBlock, vphone::Acknowledgement(0x14, 0x12)}};
  for (const auto& ack : acks) {
    SCOPED_TRACE(vphone::FrameKindName(ack.kind));
    int zeros = 0, otherType = 0, withA0 = 0;
    for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
      const Bytes reply = Unpromised(seed).Vary(ack.kind, ack.plain);
      ASSERT_EQ(reply.size(), 5u);
      zeros += reply == Bytes(5, 0x00);
      otherType += reply[0] != ack.plain[0];
      withA0 += std::count(reply.begin(), reply.end(), 0xA0) > 0;
    }
    EXPECT_GT(zeros, kSeeds / 8);
    EXPECT_GT(otherType, kSeeds / 2);
    EXPECT_GT(withA0, 0);
  }
}

TEST(Unpromised, LeavesAnswersItCannotVary) {
  Unpromised phone(1);
  const struct {
    FrameKind kind;
    Bytes plain;
  } cases[] = {
      {FrameKind::Ping, {}},  // not ready yet: still silence
      {FrameKind::SetContrast, {}},
      {FrameKind::ExitService, {}},
      {FrameKind::ReadBlock, {0x00, 0x14, 0x0C, 0x18, 0x14, 0x2A, 0x11}},  // cut short
      {FrameKind::Unknown, {0x01, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vphone::FrameKindName(c.kind));
    EXPECT_EQ(phone.Vary(c.kind, c.plain), c.plain);
  }
}

TEST(Unpromised, ASeedPlaysTheSameAnswersAgain) {
  const auto answers = [](std::uint64_t seed) {
    Unpromised phone(seed);
    std::vector<Bytes> all;
    for (int i = 0; i < 20; ++i) {
      all.push_back(phone.Vary(FrameKind::ReadBlock, vphone::ReadBlockReply(kBlock, 2)));
      all.push_back(phone.Vary(FrameKind::WritePrepare, vphone::Acknowledgement(0x14, 0x11)));
    }
    return all;
  };
  EXPECT_EQ(answers(42), answers(42));
  EXPECT_NE(answers(42), answers(43));
}
