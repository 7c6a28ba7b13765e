// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual-phone program's options for its misbehaviours: each reaches the phone, seen
// in the bytes on the program's side of the line, and a wrong value is refused before
// the device exists.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProgramLine.h"
#include "VirtualPhoneProcess.h"

using namespace std::chrono_literals;
using namespace vphonetest;
using testproc::VirtualPhoneProcess;

namespace {

// Runs the virtual-phone program as a child process with misbehaviour options and checks its bytes
// on the device it names. A case is a list of Steps, each a write and the reply it must bring;
// Booted() puts the probe and boot block in front, since service frames are answered only after
// them. Accepted options are judged by these exchanges and, for some cases, by the stored block in
// the program's log. Refused ones are judged by the exit status and the error text.
struct Step {
  Bytes write;
  Bytes read;  // all that comes back
};

// The third byte is the XOR of the first two (14^0C = 18). The length 0C counts the 12 bytes after
// it: 14, the ten block bytes and the check byte. A2 is the XOR of the other eleven of those.
const Bytes kOldBlockReply{0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13,
                           0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA2};
const Bytes kPingReply{0x02, 0x02, 0x00, 0x14, 0xAA};
const Step kProbe{{0x55}, {0xA0}};
const Step kBootBlock{{0x01, 0x00, 0x00}, {0xA5}};

// The phone's options every case starts from: the block of kOldBlockReply, and the
// service mode up by the time A5 is on the line, so a frame may follow at once.
std::vector<std::string> Args(std::vector<std::string> more) {
  std::vector<std::string> args{"--boot-delay", "0", "--block", "2a0d11130a0300ff7f1a"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Not for a case that alters the boot answers themselves: the first one below spells out its own
// probe and boot block.
std::vector<Step> Booted(std::vector<Step> steps) {
  steps.insert(steps.begin(), {kProbe, kBootBlock});
  return steps;
}

}  // namespace

TEST(VirtualPhoneMisbehaviourOptions, ReachThePhone) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Step> steps;
    const char* stored = nullptr;  // the block the phone holds at its end, when it matters
  };
  const Case cases[] = {
      {{"--noise-before", "probe=A0", "--noise-before", "boot-block=FF"},
       {{{0x55}, {0xA0, 0xA0}}, {{0x01, 0x00, 0x00}, {0xFF, 0xA5}}, {kPing, kPingReply}}},
      {{"--noise-before", "read-block:2=FF00"},
       Booted({{kReadBlock, kOldBlockReply},
               {kReadBlock, {0xFF, 0x00, 0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A,
                             0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xA2}}})},
      {{"--noise-before", "ping:all=A0"},
       Booted({{kPing, {0xA0, 0x02, 0x02, 0x00, 0x14, 0xAA}},
               {kPing, {0xA0, 0x02, 0x02, 0x00, 0x14, 0xAA}}})},
      {{"--corrupt", "read-block=9^01"},
       Booted({{kReadBlock, {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x02, 0x00,
                             0xFF, 0x7F, 0x1A, 0xA2}},
               {kReadBlock, kOldBlockReply}})},
      {{"--corrupt", "read-block:all=-1^FF"},
       Booted({{kReadBlock, {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00,
                             0xFF, 0x7F, 0x1A, 0x5D}},
               {kReadBlock, {0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00,
                             0xFF, 0x7F, 0x1A, 0x5D}}})},
      {{"--corrupt", "ping:2=4=ab"},
       Booted({{kPing, kPingReply}, {kPing, {0x02, 0x02, 0x00, 0x14, 0xAB}}})},
      {{"--refuse", "write-block"},
       Booted({{kWriteBlock, {0x14, 0x02, 0x16, 0x12, 0xFF}}, {kReadBlock, kOldBlockReply}}),
       "2A 0D 11 13 0A 03 00 FF 7F 1A"},
      {{"--refuse", "write-prepare:all"},
       Booted({{kWritePrepare, {0x14, 0x02, 0x16, 0x11, 0xFF}},
               {kWritePrepare, {0x14, 0x02, 0x16, 0x11, 0xFF}}})},
      {{"--reset-on", "ping:2"},
       Booted({{kPing, kPingReply}, {kPing, {0xA0}}, {kPing, {}}, kProbe, kBootBlock,
               {kPing, kPingReply}})},
      // Restarts once its answer is out: the greeting right behind it, then silence.
      {{"--reset-after", "read-block"},
       Booted({{kReadBlock, Bytes{0x14, 0x0C, 0x18, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00,
                                  0xFF, 0x7F, 0x1A, 0xA2, 0xA0}},
               {kPing, {}}, {kContrast30, {}}, kProbe, kBootBlock, {kPing, kPingReply}})},
      {{"--reset-after", "set-contrast:2", "--reset-greeting", "none"},
       Booted({{kContrast30, {0x05, 0x02, 0x07, 0x10, 0x00}}, {kContrast30, {0x05, 0x02, 0x07, 0x10, 0x00}},
               {kPing, {}}, kProbe})},
      {{"--reset-on", "ping", "--reset-greeting", "00A0"}, Booted({{kPing, {0x00, 0xA0}}, {kPing, {}}})},
      // Every byte sent comes back first, from the switched-on phone's first probe on.
      {{"--echo"},
       {{{0x55}, {0x55, 0xA0}}, {{0x01, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xA5}},
        {kPing, {0x02, 0x01, 0x03, 0x14, 0x02, 0x02, 0x00, 0x14, 0xAA}}}},
      // The echo does not wait for a late answer.
      {{"--echo", "--late", "ping=300"},
       {{{0x55}, {0x55, 0xA0}}, {{0x01, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xA5}},
        {kPing, {0x02, 0x01, 0x03, 0x14}}, {{}, kPingReply}}},
      {{"--answer", "phone-info="}, Booted({{kPhoneInfo, {}}, {kPing, kPingReply}})},
      {{"--answer", "phone-info=3F 00 91", "--answer", "ping=0102"},
       Booted({{kPhoneInfo, {0x3F, 0x00, 0x91}}, {kPing, {0x01, 0x02}}})},
      {{"--vanish-before-answer", "write-block"}, Booted({{kWriteBlock, {}}}),
       "30 0D 11 13 0A 03 00 FF 7F 1A"},
      {{"--block-extra", "5566"},
       Booted({{kReadBlock, {0x14, 0x0E, 0x1A, 0x14, 0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00,
                             0xFF, 0x7F, 0x1A, 0x55, 0x66, 0x91}}})},
      {{"--paced", "ping=30", "--paced", "read-block=5"},
       Booted({{kPing, kPingReply}, {kReadBlock, kOldBlockReply}})},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& arg : c.args) name += arg + " ";
    SCOPED_TRACE(name);
    std::vector<std::string> args = Args(c.args);
    if (c.stored) args.push_back("--log");
    VirtualPhoneProcess program(args);
    ASSERT_FALSE(program.Device().empty()) << program.Errors();
    Line line(program.Device());
    ASSERT_TRUE(line.ok());
    for (const Step& step : c.steps) {
      line.Write(step.write);
      EXPECT_EQ(line.Read(step.read.size()), step.read);
    }
    EXPECT_EQ(line.Read(1, vphone::kQuietTime), Bytes{}) << "nothing more";
    EXPECT_EQ(program.End(), 0);
    if (c.stored) {
      EXPECT_NE(program.Errors().find(std::string("stored block: ") + c.stored), std::string::npos)
          << program.Errors();
    }
  }
}

// The bytes of a paced answer come no faster than the gap asks.
TEST(VirtualPhoneMisbehaviourOptions, PacedAnswersTakeTheirGaps) {
  VirtualPhoneProcess program(Args({"--paced", "ping=110"}));
  ASSERT_FALSE(program.Device().empty()) << program.Errors();
  Line line(program.Device());
  ASSERT_TRUE(line.ok());
  for (const Step& step : {kProbe, kBootBlock}) {
    line.Write(step.write);
    ASSERT_EQ(line.Read(step.read.size()), step.read);
  }
  const auto sent = Clock::now();
  line.Write(kPing);
  EXPECT_EQ(line.Read(5), kPingReply);
  // Five bytes have four gaps between them, so at least 440 ms. Only a lower bound is checked, so
  // a slow machine cannot fail it.
  EXPECT_GE(Clock::now() - sent, 4 * 110ms);
  EXPECT_EQ(program.End(), 0);
}

TEST(VirtualPhoneMisbehaviourOptions, RefuseWrongValues) {
  const std::vector<std::string> cases[] = {
      {"--noise-before", "read-block="},        // no bytes
      {"--noise-before", "read-block=F"},       // half a byte
      {"--noise-before", "nowhere=FF"},
      {"--noise-before", "probe:0=FF"},         // counts start at 1
      {"--noise-before", "FF"},
      {"--paced", "ping"},
      {"--paced", "ping=-1"},
      {"--corrupt", "read-block=9"},            // no change
      {"--corrupt", "read-block=x^01"},
      {"--corrupt", "read-block=9^0102"},       // two bytes
      {"--corrupt", "read-block:0=9^01"},
      {"--corrupt", "read-block=9^"},
      {"--refuse", "ping"},                     // only the writes have a refusal
      {"--refuse", "write-block:x"},
      {"--reset-on", "pong"},
      {"--reset-after", "pong"},
      {"--reset-greeting", "A"},
      {"--seed", "7"},                          // only with --vary
      {"--answer", "phone-info"},
      {"--answer", "phone-info=F"},
      {"--vanish-before-answer", "write-block:all"},
      {"--vanish-after", "write-block:all"},    // vanishing happens once
      {"--block-extra", "ZZ"},
      {"--block-extra", std::string(2 * 244, '0')},  // past what the length byte counts
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    VirtualPhoneProcess program(args);
    EXPECT_EQ(program.Device(), "");
    EXPECT_EQ(program.End(), 2);
    EXPECT_NE(program.Errors().find(args[0]), std::string::npos) << program.Errors();
  }
}

// A word it does not know: one line that names it and where the options are listed.
TEST(VirtualPhoneMisbehaviourOptions, AnUnknownOptionIsOneClearLine) {
  for (const std::string word : {"--bogus", "extra"}) {
    SCOPED_TRACE(word);
    VirtualPhoneProcess program({word});
    EXPECT_EQ(program.Device(), "");
    EXPECT_EQ(program.End(), 2);
    EXPECT_EQ(program.Errors(), "virtual-phone: unknown option or argument: " + word +
                                    "; 'virtual-phone --help' lists the options\n");
  }
}

// --vary: the seed on standard error, and the same seed plays the same answers again.
TEST(VirtualPhoneMisbehaviourOptions, VaryPlaysASeedAgain) {
  const auto answers = [](const std::vector<std::string>& more) {
    VirtualPhoneProcess program(Args(more));
    EXPECT_FALSE(program.Device().empty()) << program.Errors();
    Line line(program.Device());
    EXPECT_TRUE(line.ok());
    std::vector<Bytes> got;
    for (const Step& step : {kProbe, kBootBlock}) {
      line.Write(step.write);
      EXPECT_EQ(line.Read(step.read.size()), step.read);
    }
    // Answers of any length: all that comes until the line is quiet.
    for (const Bytes& frame : {kPing, kPhoneInfo, kReadBlock, kReadBlock, kWritePrepare, kContrast30}) {
      line.Write(frame);
      got.push_back(line.Read(64, vphone::kQuietTime));
    }
    EXPECT_EQ(program.End(), 0);
    const std::string seed = "--seed " + more.back() + " plays this run again";
    EXPECT_NE(program.Errors().find(seed), std::string::npos) << program.Errors();
    return got;
  };
  const auto first = answers({"--vary", "--seed", "11"});
  EXPECT_EQ(answers({"--vary", "--seed", "11"}), first);
  EXPECT_NE(answers({"--vary", "--seed", "12"}), first);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(Bytes(first[0].end() - 5, first[0].end()), kPingReply);
  EXPECT_NE(first[2], first[3]) << "each read's own filler";
}
