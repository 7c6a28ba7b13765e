// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange's rules over a link whose every read is scripted: what is drained and how
// long for, the echo of a line that gives back what it is sent, answers of any bytes, and
// the silence after which nothing more goes out. Calls and bytes are written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "FakeSerialDriver.h"
#include "protocol/ServiceLink.h"

using namespace protocol;

namespace {

using Bytes = std::vector<Byte>;
using Lines = std::vector<std::string>;

// Each Send purges the line and puts the next scripted answer on it, as pieces: each
// Receive takes at most one piece (as much of it as fits), so a piece after an empty one
// is what comes late, after the read that waited for it. Past the pieces the line is quiet.
class ScriptedLink : public serial::Link {
 public:
  std::deque<std::vector<Bytes>> answers;
  std::deque<Bytes> line;
  Lines calls;

  serial::Transfer Send(std::span<const std::uint8_t> bytes) override {
    calls.push_back("Send " + HexText(bytes, " "));
    line.clear();
    if (!answers.empty()) {
      line.assign(answers.front().begin(), answers.front().end());
      answers.pop_front();
    }
    return {static_cast<std::int32_t>(bytes.size()), std::nullopt};
  }
  serial::Transfer Receive(std::span<std::uint8_t> buffer) override {
    calls.push_back("Receive " + std::to_string(buffer.size()));
    if (line.empty()) return {};
    Bytes& piece = line.front();
    const std::size_t n = std::min(piece.size(), buffer.size());
    std::copy_n(piece.begin(), n, buffer.begin());
    piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    if (piece.empty()) line.pop_front();
    return {static_cast<std::int32_t>(n), std::nullopt};
  }
  serial::PortResult SetTimeouts(const serial::Timeouts& t) override {
    calls.push_back("SetTimeouts " + std::to_string(t.readInterval) + " " +
                    std::to_string(t.readTotalMultiplier) + " " + std::to_string(t.readTotalConstant));
    if (refuseTimeouts) return {true, std::nullopt};
    return {};
  }
  // Time-outs fail as a link that gives no reason fails them.
  bool refuseTimeouts = false;
};

void NoWait(Clock::time_point) {}

const Bytes kContrast{0x05, 0x02, 0x07, 0x10, 0x2A};
const Bytes kPing{0x02, 0x01, 0x03, 0x14};
const Bytes kGood{0x02, 0x02, 0x00, 0x14, 0xAA};

struct Rig {
  ScriptedLink link;
  ServiceLink service{link};
  ReplyBuffer reply{};
  Rig() { service.SetTimeouts({100, 100, 500, 100, 100}); link.calls.clear(); }
  Exchanged Send(const Bytes& frame, int length, Answer kind) {
    return service.Exchange(frame, reply, length, kind, NoWait);
  }
  Lines Take() { return std::exchange(link.calls, {}); }
};

}  // namespace

// What the next exchange does before its frame, by what came to the last one.
TEST(ServiceLink, WhatCameToTheLastFrameDecidesTheDrain) {
  const Lines none;
  const Lines shortDrain{"SetTimeouts 0 0 100", "Receive 500", "SetTimeouts 100 100 500"};
  const Lines lateDrain{"SetTimeouts 100 0 500", "Receive 500", "SetTimeouts 100 100 500"};
  const struct {
    const char* what;
    Bytes reply;
    Lines drain;
  } cases[] = {
      {"five bytes of another type", {0x33, 0x02, 0x31, 0x11, 0x00}, none},
      {"five 00 bytes", Bytes(5, 0x00), none},
      {"three bytes: the rest may follow", {0x05, 0x02, 0x07}, shortDrain},
      {"nothing: the answer may still come", {}, lateDrain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.service.CountSilence();  // in service mode
    rig.link.answers.push_back({c.reply});
    const Exchanged got = rig.Send(kContrast, 5, Answer::Ack);
    EXPECT_EQ(got.count, static_cast<int>(c.reply.size()));
    EXPECT_EQ(got.heard, !c.reply.empty());
    EXPECT_EQ(rig.Take(), (Lines{"Send 05 02 07 10 2A", "Receive 5"}));
    rig.Send(kContrast, 5, Answer::Ack);
    Lines expected = c.drain;
    expected.insert(expected.end(), {"Send 05 02 07 10 2A", "Receive 5"});
    EXPECT_EQ(rig.Take(), expected);
  }
}

// A phone still booting sends nothing worth waiting for: its drain is the short one.
TEST(ServiceLink, ABootingPhonesSilenceIsDrainedBriefly) {
  Rig rig;
  rig.Send(kPing, 5, Answer::Ping);
  rig.Take();
  rig.Send(kPing, 5, Answer::Ping);
  EXPECT_EQ(rig.Take(), (Lines{"SetTimeouts 0 0 100", "Receive 500", "SetTimeouts 100 100 500",
                               "Send 02 01 03 14", "Receive 5"}));
}

// Time-outs that fail without a reason, in the drain or after the read, still fail the
// exchange with a failure to tell, and the frame after a failed drain never goes out.
TEST(ServiceLink, AFailureWithoutAReasonIsNotLost) {
  Rig drain;
  drain.Send(kPing, 5, Answer::Ping);  // no answer: the next exchange drains first
  drain.Take();
  drain.link.refuseTimeouts = true;
  const Exchanged drained = drain.Send(kPing, 5, Answer::Ping);
  ASSERT_TRUE(drained.failure);
  EXPECT_EQ(drained.failure->message, "Error setting COM timeouts");
  EXPECT_EQ(drain.Take(), Lines{"SetTimeouts 0 0 100"});

  Rig after;
  after.link.answers = {{kGood}};
  after.link.refuseTimeouts = true;
  const Exchanged got = after.service.Exchange(kPing, after.reply, 5, Answer::Ping, NoWait,
                                               {std::nullopt, serial::Timeouts{0, 0, 500, 0, 0}});
  ASSERT_TRUE(got.failure);
  EXPECT_EQ(got.failure->message, "Error setting COM timeouts");
  EXPECT_EQ(got.count, 5) << "the reply that came is kept";
}

// A late answer comes in the drain: it counts as the phone answering, and the next frame's
// reply is its own.
TEST(ServiceLink, ALateAnswerIsDrainedAndCountsAsHeard) {
  Rig rig;
  rig.service.CountSilence();
  rig.link.answers = {{{}, {0x05, 0x02, 0x07, 0x10, 0x00}}, {kGood}};  // the first comes late
  EXPECT_FALSE(rig.Send(kContrast, 5, Answer::Ack).heard);
  const Exchanged ping = rig.Send(kPing, 5, Answer::Ping);
  EXPECT_TRUE(ping.heard);
  EXPECT_TRUE(IsGoodPingAnswer(rig.reply, ping.count));
  EXPECT_FALSE(rig.service.PhoneSilent());
}

// Two exchanges in a row without a byte, drains included: nothing more is written.
TEST(ServiceLink, TwoSilentExchangesEndWhatIsSent) {
  Rig rig;
  rig.service.CountSilence();
  rig.Send(kContrast, 5, Answer::Ack);
  EXPECT_FALSE(rig.service.PhoneSilent());
  rig.Send(kContrast, 5, Answer::Ack);
  EXPECT_TRUE(rig.service.PhoneSilent());
  rig.Take();
  const Exchanged third = rig.Send(kContrast, 5, Answer::Ack);
  EXPECT_FALSE(third.failure);
  EXPECT_EQ(rig.Take(), Lines{}) << "no frame into a phone that went silent";
  // Before the service mode answered (a booting phone), silence does not count.
  Rig booting;
  booting.Send(kPing, 5, Answer::Ping);
  booting.Send(kPing, 5, Answer::Ping);
  EXPECT_FALSE(booting.service.PhoneSilent());
}

// On a line that echoes (its probe came back), the frame sent comes first and is stepped
// over; the reply is the phone's alone. The echo alone is silence.
TEST(ServiceLink, TheEchoOfAnEchoingLineIsSteppedOver) {
  Rig rig;
  rig.link.answers = {{{0x55, 0xA0}}};
  const BootStep probe = rig.service.Probe();
  EXPECT_TRUE(probe.done);
  EXPECT_TRUE(rig.service.Echoes());
  rig.service.CountSilence();
  rig.link.calls.clear();

  rig.link.answers = {{{0x02, 0x01, 0x03, 0x14, 0x02, 0x02, 0x00, 0x14, 0xAA}}};
  Exchanged got = rig.Send(kPing, 5, Answer::Ping);
  EXPECT_EQ(rig.Take(), (Lines{"Send 02 01 03 14", "Receive 9"}));
  EXPECT_EQ(got.count, 5);
  EXPECT_TRUE(IsGoodPingAnswer(rig.reply, got.count));

  // A contrast of 00 answered with five bytes equal to the frame: echo, then the answer.
  const Bytes zero{0x05, 0x02, 0x07, 0x10, 0x00};
  rig.link.answers = {{{0x05, 0x02, 0x07, 0x10, 0x00, 0x05, 0x02, 0x07, 0x10, 0x00}}};
  got = rig.Send(zero, 5, Answer::Ack);
  EXPECT_EQ(got.count, 5);
  EXPECT_TRUE(got.heard);

  for (int i = 0; i < 2; ++i) {
    rig.link.answers = {{kContrast}};  // only the echo
    EXPECT_FALSE(rig.Send(kContrast, 5, Answer::Ack).heard);
  }
  EXPECT_TRUE(rig.service.PhoneSilent());
}

// The boot block's echo holds A5 bytes of its own: only the boot ROM's A5 after it counts.
TEST(ServiceLink, TheBootBlocksEchoIsNoAnswer) {
  const Bytes echo(BootBlock.begin(), BootBlock.end());
  const struct {
    const char* what;
    Bytes line;
    bool taken;
  } cases[] = {
      {"the echo alone", echo, false},
      {"the echo, then A5", [&] { Bytes b = echo; b.push_back(0xA5); return b; }(), true},
      {"the echo, a leftover A0, then A5", [&] { Bytes b = echo; b.insert(b.end(), {0xA0, 0xA5}); return b; }(), true},
      {"half the echo, then noise", Bytes(echo.begin(), echo.begin() + 53), false},
      {"A5 on a clean line", {0xA5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    for (Byte b : c.line) rig.link.line.push_back({b});
    const BootStep answer = rig.service.AwaitBootAnswer();
    EXPECT_EQ(answer.done, c.taken);
  }
}
