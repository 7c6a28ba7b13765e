// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual phone's late answers and its vanishing after a frame, seen from the
// program's side of the pseudo-terminal; and its answers next to the scripted phone's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "ProgramLine.h"
#include "ScriptedPhone.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using vphone::Bytes;
using vphone::Clock;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::Stage;
using vphone::VirtualPhone;

using namespace vphonetest;

TEST(VirtualPhoneLateAnswers, AnswersComeLateAndInTheOrderOfTheirFrames) {
  PhoneConfig config = Phone();
  config.lateBy[FrameKind::SetContrast] = 280ms;
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  // A read limit of 100 ms, as the program's, ends with nothing.
  line.Write(kContrast30);
  EXPECT_EQ(line.Read(5, 100ms), Bytes{});
  // The ping's answer, due at once, waits behind the late acknowledgement.
  line.Write(kPing);
  EXPECT_EQ(line.Read(10), (Bytes{0x05, 0x02, 0x07, 0x10, 0x00, 0x02, 0x02, 0x00, 0x14, 0xAA}));
  const PhoneRecord record = phone.Snapshot();
  ASSERT_EQ(record.frames.size(), 2u);
  ASSERT_FALSE(record.sent.empty());
  // Late means after the frame, not merely after whatever came before.
  EXPECT_GE(record.sent.back().time - record.frames.front().time, 280ms);
}

TEST(VirtualPhoneLateAnswers, VanishesOnceItAnsweredTheNthFrameOfAKind) {
  PhoneConfig config = Phone();
  config.vanishAfterFrame = PhoneConfig::VanishAfter{FrameKind::WriteBlock, 2};
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  for (int save = 1; save <= 2; ++save) {
    line.Write(kWriteBlock);
    EXPECT_EQ(line.Read(5), (Bytes{0x14, 0x02, 0x16, 0x12, 0x00})) << "save " << save;
  }
  EXPECT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == Stage::Vanished; }));
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock).size(), 2u);
  ASSERT_TRUE(record.Reached(Stage::Vanished));
  ASSERT_FALSE(record.sent.empty());
  EXPECT_GE(*record.Reached(Stage::Vanished), record.sent.back().time) << "after its answer";
}

// Every answer, byte for byte, from both fakes and as the phone gives it.
TEST(VirtualPhoneLateAnswers, AnswersTheScriptedPhonesBytes) {
  PhoneConfig config = Phone();
  config.leadingZeros = 2;
  PhoneOnLine booted(config);
  ASSERT_NO_FATAL_FAILURE(booted.Boot());
  const auto& [phone, line] = booted;

  ScriptedPhone scripted;
  scripted.model = "S45";
  scripted.leadingZeros = 2;
  scripted.block = config.storedBlock;
  for (int probe = 0; probe < 3; ++probe) scripted({0x55});
  scripted({0x01, 0x00, 0x00});
  scripted(kPing);  // unanswered: still booting

  struct Case {
    const char* name;
    Bytes frame;
    Bytes answer;
  };
  const Case cases[] = {
      {"ping", kPing, {0x02, 0x02, 0x00, 0x14, 0xAA}},
      {"phone info", kPhoneInfo,
       {0x0E, 0x0D, 0x03, 0x07, 'S', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"read block", kReadBlock,
       {0x00, 0x00, 0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF,
        0x7F, 0x1A, 0xA2}},
      {"contrast", kContrast30, {0x05, 0x02, 0x07, 0x10, 0x00}},
      {"write prepare", kWritePrepare, {0x14, 0x02, 0x16, 0x11, 0x00}},
      {"write block", kWriteBlock, {0x14, 0x02, 0x16, 0x12, 0x00}},
      {"read block after the write", kReadBlock,
       {0x00, 0x00, 0x14, 0x0C, 0x18, 0x14, 0x30, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF,
        0x7F, 0x1A, 0xB8}},
  };
  for (const Case& c : cases) {
    line.Write(c.frame);
    EXPECT_EQ(line.Read(c.answer.size()), c.answer) << c.name << ": virtual phone";
    EXPECT_EQ(scripted(c.frame), c.answer) << c.name << ": scripted phone";
  }
}
