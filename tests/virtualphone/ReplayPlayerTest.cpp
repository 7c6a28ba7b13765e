// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual phone playing a replay script on its line: answers as late as the script
// says, in bits as it says, the device gone at the end, and nothing more once the program
// sent what the script does not have.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ProgramLine.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using vphone::Bytes;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::ReplayScript;
using vphone::Stage;
using vphone::VirtualPhone;
using vphonetest::Line;

namespace {

// Plays short hand-written scripts on a virtual phone and talks to it through its device as a
// program would. Replaying turns a script into a phone configuration; Line writes the program's
// bytes and collects the answers. What the line delivered is then checked against the phone's own
// record, whose times show how late an answer was and when the device went. A test waits for the
// phone to reach a state before it reads the record.
const Bytes kPing{0x02, 0x01, 0x03, 0x14};

PhoneConfig Replaying(ReplayScript script) {
  PhoneConfig config;
  config.switchedOn = true;
  config.rawLine = true;
  config.replay = std::move(script);
  return config;
}

}  // namespace

TEST(VirtualPhoneReplay, AnswersEachStepAsLateAndInAsManyBitsAsTheScriptSays) {
  ReplayScript script;
  // A step is the bytes expected, a name and the answer's chunks, each with its delay. The first
  // probe has no chunk, so it is met with silence; the second brings A0 at once.
  script.steps = {{{0x55}, "probe", {}},
                  {{0x55}, "probe", {{0ms, {0xA0}}}},
                  {kPing, "ping", {{50ms, {0x02, 0x02}}, {250ms, {0x00, 0x14, 0xAA}}}}};
  VirtualPhone phone(Replaying(script));
  Line line(phone.DevicePath());
  ASSERT_TRUE(line.ok());

  line.Write({0x55});
  EXPECT_EQ(line.Read(1, 300ms), Bytes{}) << "the first probe went unheard";
  line.Write({0x55});
  EXPECT_EQ(line.Read(1), (Bytes{0xA0}));
  line.Write({0x02, 0x01});  // a frame may come in bits
  line.Write({0x03, 0x14});
  EXPECT_EQ(line.Read(5), (Bytes{0x02, 0x02, 0x00, 0x14, 0xAA}));

  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.replayStepsDone, 3u);
  EXPECT_FALSE(record.replayLeft);
  ASSERT_EQ(record.sent.size(), 3u);
  // Both delays count from the ping's last chunk, so the third send is due 250 ms after it. The
  // checks are lower bounds only, as a busy machine may add delay.
  const auto pingDone = record.received.back().time;
  EXPECT_GE(record.sent[1].time - pingDone, 50ms);
  EXPECT_GE(record.sent[2].time - pingDone, 250ms);
  EXPECT_EQ(record.sent[2].bytes, (Bytes{0x00, 0x14, 0xAA}));
}

TEST(VirtualPhoneReplay, TheDeviceVanishesWhereTheTraceEnded) {
  ReplayScript script;
  script.steps = {{kPing, "ping", {{0ms, {0x02, 0x02, 0x00, 0x14, 0xAA}}}}};
  script.vanishAfterLast = 150ms;
  VirtualPhone phone(Replaying(script));
  Line line(phone.DevicePath());
  ASSERT_TRUE(line.ok());

  line.Write(kPing);
  EXPECT_EQ(line.Read(5), (Bytes{0x02, 0x02, 0x00, 0x14, 0xAA})) << "its answer before it goes";
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == Stage::Vanished; }));
  const PhoneRecord record = phone.Snapshot();
  EXPECT_GE(*record.Reached(Stage::Vanished) - record.received.back().time, 150ms);
}

TEST(VirtualPhoneReplay, WhatTheScriptDoesNotHaveEndsThePlay) {
  struct Case {
    const char* what;
    Bytes sent;
    std::string said;
  };
  // The message holds the step's matching bytes and the first that differs: 02 01 fit the ping, 0E
  // does not. In the second case the ping completes the script, so only 55 is told.
  const Case cases[] = {
      {"another frame", {0x02, 0x01, 0x0E}, "the program sent 02 01 0E where the trace has 02 01 03 14 (ping, step 2 of 2)"},
      {"more than the trace", {0x02, 0x01, 0x03, 0x14, 0x55},
       "the program sent 55 after the end of the trace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayScript script;
    // The ping has no answer here, so no late reply can reach the silence check at the end.
    script.steps = {{{0x55}, "probe", {{0ms, {0xA0}}}}, {kPing, "ping", {}}};
    PhoneConfig config = Replaying(script);
    // The callback holds references to these two, so they are declared before the phone and
    // outlive it.
    std::mutex mutex;
    std::vector<std::string> told;
    config.replayLeft = [&](const std::string& text) {
      std::lock_guard lock(mutex);
      told.push_back(text);
    };
    VirtualPhone phone(config);
    Line line(phone.DevicePath());
    ASSERT_TRUE(line.ok());
    line.Write({0x55});
    ASSERT_EQ(line.Read(1), (Bytes{0xA0}));
    line.Write(c.sent);
    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.replayLeft.has_value(); }));
    EXPECT_EQ(phone.Snapshot().replayLeft, c.said);
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(told, std::vector<std::string>{c.said});
    }
    line.Write({0x55});
    EXPECT_EQ(line.Read(1, vphone::kQuietTime), Bytes{}) << "nothing more";
  }
}
