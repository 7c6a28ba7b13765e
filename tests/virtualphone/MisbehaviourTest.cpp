// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual phone's misbehaviours, as real phones and cables have them: noise, paced
// bytes, resets, refused writes, corrupted and replaced answers, a cable pulled between a
// write and its answer. Every check reads the bytes on the program's side of the line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "ProgramLine.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using namespace vphonetest;
using vphone::BootRomAnswer;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::Stage;
using vphone::VirtualPhone;

namespace {

// The answers to the block read, before and after kWriteBlock is stored.
const Bytes kOldBlockReply{0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13,
                           0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA2};
const Bytes kNewBlockReply{0x14, 0x0C, 0x18, 0x14, 0x30, 0x0D, 0x11, 0x13,
                           0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xB8};
const Bytes kPingReply{0x02, 0x02, 0x00, 0x14, 0xAA};
const Bytes kBlockStored{0x14, 0x02, 0x16, 0x12, 0x00};
const vphone::Bytes kBootBlock{0x01, 0x00, 0x00};

Bytes Then(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

// Each case: a phone with one misbehaviour, booted, then frames and what comes back for
// each, and nothing more at the end.
TEST(VirtualPhoneMisbehaviour, AnswersAsItIsToldToMisbehave) {
  struct Case {
    const char* name;
    std::function<void(PhoneConfig&)> change;
    std::vector<std::pair<Bytes, Bytes>> exchanges;  // frame, the bytes that come back
  };
  const Case cases[] = {
      {"noise before the second block reply only",
       [](PhoneConfig& c) { c.noise.push_back({FrameKind::ReadBlock, 2, {0xFF, 0x00}}); },
       {{kReadBlock, kOldBlockReply},
        {kReadBlock, Then({0xFF, 0x00}, kOldBlockReply)},
        {kReadBlock, kOldBlockReply}}},
      {"noise before every ping answer",
       [](PhoneConfig& c) { c.noise.push_back({FrameKind::Ping, 0, {0xA0}}); },
       {{kPing, {0xA0, 0x02, 0x02, 0x00, 0x14, 0xAA}},
        {kPing, {0xA0, 0x02, 0x02, 0x00, 0x14, 0xAA}}}},
      {"a block byte flipped in the first block reply, its check byte as it was",
       [](PhoneConfig& c) { c.corruptions.push_back({{FrameKind::ReadBlock, 1}, 9, 0x01, {}}); },
       {{kReadBlock,
         {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x02, 0x00, 0xFF, 0x7F, 0x1A,
          0xA2}},
        {kReadBlock, kOldBlockReply}}},
      {"no valid check byte in any block reply",
       [](PhoneConfig& c) { c.corruptions.push_back({{FrameKind::ReadBlock, 0}, -1, 0xFF, {}}); },
       {{kReadBlock,
         {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A,
          0x5D}},
        {kReadBlock,
         {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A,
          0x5D}}}},
      {"a byte replaced in the second ping answer",
       [](PhoneConfig& c) { c.corruptions.push_back({{FrameKind::Ping, 2}, 4, 0x00, 0xAB}); },
       {{kPing, kPingReply}, {kPing, {0x02, 0x02, 0x00, 0x14, 0xAB}}}},
      {"a position past the answer's end changes nothing",
       [](PhoneConfig& c) { c.corruptions.push_back({{FrameKind::Ping, 0}, 5, 0xFF, {}}); },
       {{kPing, kPingReply}}},
      {"the first block write refused and not stored, the second stored",
       [](PhoneConfig& c) { c.refuse.push_back({FrameKind::WriteBlock, 1}); },
       {{kWriteBlock, {0x14, 0x02, 0x16, 0x12, 0xFF}},
        {kReadBlock, kOldBlockReply},
        {kWriteBlock, kBlockStored},
        {kReadBlock, kNewBlockReply}}},
      {"every write-prepare refused",
       [](PhoneConfig& c) { c.refuse.push_back({FrameKind::WritePrepare, 0}); },
       {{kWritePrepare, {0x14, 0x02, 0x16, 0x11, 0xFF}},
        {kWritePrepare, {0x14, 0x02, 0x16, 0x11, 0xFF}}}},
      {"garbage for the model",
       [](PhoneConfig& c) { c.replyOverride[FrameKind::PhoneInfo] = {0x3F, 0x00, 0x91}; },
       {{kPhoneInfo, {0x3F, 0x00, 0x91}}, {kPing, kPingReply}}},
      {"silence for the model",
       [](PhoneConfig& c) { c.replyOverride[FrameKind::PhoneInfo] = {}; },
       {{kPhoneInfo, {}}, {kPing, kPingReply}}},
      {"a block reply two bytes longer, its length and check byte counting them",
       [](PhoneConfig& c) { c.blockExtra = {0x55, 0x66}; },
       {{kReadBlock,
         {0x14, 0x0E, 0x1A, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A,
          0x55, 0x66, 0x91}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneConfig config = Phone();
    c.change(config);
    PhoneOnLine booted(config);
    ASSERT_NO_FATAL_FAILURE(booted.Boot());
    const auto& [phone, line] = booted;
    for (const auto& [frame, answer] : c.exchanges) {
      line.Write(frame);
      EXPECT_EQ(line.Read(answer.size()), answer);
    }
    EXPECT_EQ(line.Read(1, vphone::kQuietTime), Bytes{}) << "nothing more";
  }
}

TEST(VirtualPhoneMisbehaviour, NoiseAheadOfTheBootRomsAnswers) {
  PhoneConfig config = Phone();
  config.noise.push_back({BootRomAnswer::Probe, 1, {0xA0}});  // a leftover A0
  config.noise.push_back({BootRomAnswer::BootBlock, 1, {0xFF}});
  VirtualPhone phone(config);
  Line line(phone.DevicePath());
  ASSERT_TRUE(line.ok());

  line.Write({0x55});
  EXPECT_EQ(line.Read(2), (Bytes{0xA0, 0xA0}));
  line.Write(kBootBlock);
  EXPECT_EQ(line.Read(2), (Bytes{0xFF, 0xA5}));
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == Stage::ServiceMode; }));
  line.Write(kPing);
  EXPECT_EQ(line.Read(5), kPingReply);
}

// A gap over the program's 100 ms between bytes, for one kind of answer only.
TEST(VirtualPhoneMisbehaviour, PacesTheAnswersOfOneKind) {
  PhoneConfig config = Phone();
  config.byteGapOf[FrameKind::Ping] = 120ms;
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  line.Write(kPing);
  EXPECT_EQ(line.Read(5), kPingReply);
  line.Write(kReadBlock);
  EXPECT_EQ(line.Read(15), kOldBlockReply);

  const PhoneRecord record = phone.Snapshot();
  ASSERT_EQ(record.frames.size(), 2u);
  ASSERT_EQ(record.AllSent(), Then(Then({0xA0, 0xA5}, kPingReply), kOldBlockReply));
  // The ping answer's last byte went in the write before the block reply's.
  ASSERT_GE(record.sent.size(), 2u);
  EXPECT_GE(record.sent[record.sent.size() - 2].time - record.frames[0].time, 4 * 120ms);
  EXPECT_EQ(record.sent.back().bytes, kOldBlockReply) << "unpaced: in one write";
}

// Dropped back into the boot ROM, the phone greets, ignores service frames and comes back
// only through the probe and a boot block; the frame it reset on was not carried out.
TEST(VirtualPhoneMisbehaviour, ResetsIntoItsBootRomOnAChosenFrame) {
  PhoneConfig config = Phone();
  config.resetOn = vphone::FrameAt{FrameKind::WriteBlock, 1};
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  line.Write(kPing);
  EXPECT_EQ(line.Read(5), kPingReply);
  line.Write(kWriteBlock);
  EXPECT_EQ(line.Read(1), (Bytes{0xA0}));
  line.Write(kPing);
  EXPECT_EQ(line.Read(1, vphone::kQuietTime), Bytes{}) << "no service frame answered";
  EXPECT_EQ(phone.Snapshot().stage, Stage::WaitingForProbe);

  ASSERT_NO_FATAL_FAILURE(Boot(phone, line));
  line.Write(kReadBlock);
  EXPECT_EQ(line.Read(15), kOldBlockReply) << "the block it reset on was not stored";
  line.Write(kWriteBlock);
  EXPECT_EQ(line.Read(5), kBlockStored) << "only the first write-block resets";
}

// The cable pulled between the phone storing the block and its answer.
TEST(VirtualPhoneMisbehaviour, StoresTheBlockAndVanishesBeforeItsAnswer) {
  PhoneConfig config = Phone();
  config.vanishBeforeAnswer = vphone::FrameAt{FrameKind::WriteBlock, 1};
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  line.Write(kWriteBlock);
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == Stage::Vanished; }));
  EXPECT_EQ(line.Read(1, vphone::kQuietTime), Bytes{});
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.storedBlock,
            (protocol::DisplayBlock{0x30, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A}));
  EXPECT_EQ(record.AllSent(), (Bytes{0xA0, 0xA5})) << "no answer went out";
}
