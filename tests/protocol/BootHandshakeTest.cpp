// SPDX-License-Identifier: GPL-3.0-or-later
// The boot ROM's steps against a link of three functions: what goes out, which answers
// count, and that a failed port ends each step without a further call.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "BootBlockLiteral.h"
#include "protocol/BootHandshake.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The failure the link below gives, so that a step is seen to hand on the link's own.
serial::Transfer Failed(serial::FailedCall call) {
  serial::PortFailure failure = serial::UnknownFailure(call);
  failure.osReason = "scripted";
  return serial::Transfer::Failed(std::move(failure));
}

// Each Receive takes the next scripted answer: bytes (none: a time-out), or a failure.
struct ScriptedLink : serial::Link {
  // A disengaged entry makes the read fail, while an empty Bytes gives a time-out, so the two ways
  // of getting no bytes stay apart.
  std::deque<std::optional<Bytes>> answers;
  bool failSend = false;
  std::vector<Bytes> sent;
  int receives = 0;

  serial::Transfer Send(std::span<const std::uint8_t> bytes) override {
    if (failSend) return Failed(serial::FailedCall::Write);
    sent.emplace_back(bytes.begin(), bytes.end());
    return {static_cast<std::int32_t>(bytes.size()), std::nullopt};
  }
  serial::Transfer Receive(std::span<std::uint8_t> buffer) override {
    ++receives;
    if (answers.empty()) return {};
    const std::optional<Bytes> next = answers.front();
    answers.pop_front();
    if (!next) return Failed(serial::FailedCall::Read);
    const std::size_t n = std::min(buffer.size(), next->size());
    std::copy_n(next->begin(), n, buffer.begin());
    return {static_cast<std::int32_t>(n), std::nullopt};
  }
  std::vector<serial::Timeouts> timeouts;  // as asked, refused ones too
  int refuseTimeouts = 0;                  // this SetTimeouts call (1: the first) fails
  serial::PortResult SetTimeouts(const serial::Timeouts& t) override {
    timeouts.push_back(t);
    if (static_cast<int>(timeouts.size()) == refuseTimeouts) {
      serial::PortFailure failure = serial::UnknownFailure(serial::FailedCall::SetTimeouts);
      failure.osReason = "scripted";
      return serial::PortResult::Failed(std::move(failure));
    }
    return {};
  }
};

// Both false is an outcome of its own: the port works, but the answer hoped for did not come.
struct Expect {
  bool done;
  bool failed;
};

void ExpectStep(const protocol::BootStep& step, Expect expect) {
  EXPECT_EQ(step.done, expect.done);
  EXPECT_EQ(step.failure.has_value(), expect.failed);
  if (step.failure) {
    EXPECT_EQ(step.failure->osReason, "scripted") << "the link's own failure";
  }
}

TEST(BootHandshake, AProbeIsAnsweredOnlyByA0InEitherByte) {
  const struct {
    const char* what;
    // One entry is one read: {0x13, 0xA0} arrives together, so A0 is found there only if the probe
    // reads two bytes at once.
    std::deque<std::optional<Bytes>> answers;
    bool failSend;
    Expect expect;
  } cases[] = {
      {"A0 at once", {Bytes{0xA0}}, false, {true, false}},
      {"noise, then A0", {Bytes{0x13, 0xA0}}, false, {true, false}},
      {"A0 behind the first byte only", {Bytes{0xA0, 0x00}}, false, {true, false}},
      {"nothing: the phone is off", {}, false, {false, false}},
      {"the probe's own echo", {Bytes{0x55}}, false, {false, false}},
      {"the boot ROM's A5 is no answer to a probe", {Bytes{0xA5}}, false, {false, false}},
      {"the read fails", {std::nullopt}, false, {false, true}},
      {"the write fails", {Bytes{0xA0}}, true, {false, true}},
  };
  for (const auto& c : cases) {
    // The checks sit in ExpectStep, whose line is the same for each case; the trace tells which
    // case failed.
    SCOPED_TRACE(c.what);
    ScriptedLink link;
    link.answers = c.answers;
    link.failSend = c.failSend;
    ExpectStep(protocol::ProbeOnce(link), c.expect);
    // An A0 is scripted even here, so a probe that read on after the failed write would wrongly
    // look answered.
    if (c.failSend) {
      EXPECT_EQ(link.receives, 0) << "nothing is read after a failed write";
    } else {
      EXPECT_EQ(link.sent, (std::vector<Bytes>{{0x55}}));
    }
  }
}

// What came after a probe's read gave up is taken at once, under time-outs that wait for
// nothing, and the probes' own come back; an A0 among it answers that probe.
TEST(BootHandshake, ALateAnswerIsLookedForWithoutWaiting) {
  const serial::Timeouts probe{0, 0, 100, 100, 100};
  const serial::Timeouts atOnce{0xFFFFFFFFu, 0, 0, 100, 100};
  std::deque<std::optional<Bytes>> busy;  // a line that keeps talking: 4 full reads, then A0
  for (int i = 0; i < 4; ++i) busy.push_back(Bytes(16, 0x13));
  busy.push_back(Bytes{0xA0});
  const struct {
    const char* what;
    std::deque<std::optional<Bytes>> answers;
    int refuseTimeouts;
    Expect expect;
    std::vector<serial::Timeouts> timeouts;
  } cases[] = {
      {"nothing came", {}, 0, {false, false}, {atOnce, probe}},
      {"the A0, late", {Bytes{0xA0}}, 0, {true, false}, {atOnce, probe}},
      {"the probe's echo, then the A0", {Bytes{0x55, 0xA0}}, 0, {true, false}, {atOnce, probe}},
      {"noise only", {Bytes{0x13, 0xA5}}, 0, {false, false}, {atOnce, probe}},
      {"a busy line is left to the purge", busy, 0, {false, false}, {atOnce, probe}},
      {"the read fails", {std::nullopt}, 0, {false, true}, {atOnce}},
      {"at-once time-outs refused: nothing is read", {Bytes{0xA0}}, 1, {false, false}, {atOnce}},
      {"the probes' time-outs refused back", {Bytes{0xA0}}, 2, {false, true}, {atOnce, probe}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedLink link;
    link.answers = c.answers;
    link.refuseTimeouts = c.refuseTimeouts;
    ExpectStep(protocol::LateProbeAnswer(link, probe), c.expect);
    EXPECT_TRUE(link.sent.empty()) << "nothing goes out";
    EXPECT_EQ(link.timeouts, c.timeouts);
    if (c.refuseTimeouts == 1) {
      EXPECT_EQ(link.receives, 0);
    }
  }
}

TEST(BootHandshake, TheBootBlockGoesOutWhole) {
  ScriptedLink link;
  ExpectStep(protocol::SendBootBlock(link), {true, false});
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0], BytesOfHex(kBootBlockHex));

  ScriptedLink dead;
  dead.failSend = true;
  ExpectStep(protocol::SendBootBlock(dead), {false, true});
}

TEST(BootHandshake, TheBootAnswerIsA5AmongLeftoversAndNoise) {
  // Puts each byte into an answer of its own, so that the count of reads shows how many bytes were
  // looked at.
  const auto bytes = [](std::initializer_list<std::uint8_t> list) {
    std::deque<std::optional<Bytes>> answers;
    for (std::uint8_t b : list) answers.push_back(Bytes{b});
    return answers;
  };
  // The A5 stands behind 40 noise bytes, so it would come with read 41; a wait that stops after 32
  // reads never sees it.
  std::deque<std::optional<Bytes>> noise;
  for (int i = 0; i < 40; ++i) noise.push_back(Bytes{0x13});
  noise.push_back(Bytes{0xA5});
  const struct {
    const char* what;
    std::deque<std::optional<Bytes>> answers;
    Expect expect;
    // A time-out counts as a read too: 5A and then silence makes two.
    int receives;
  } cases[] = {
      {"A5 at once", bytes({0xA5}), {true, false}, 1},
      {"late A0 bytes of the probe first", bytes({0xA0, 0xA0, 0xA5}), {true, false}, 3},
      {"a noise byte first", bytes({0xFF, 0xA5}), {true, false}, 2},
      {"quiet: the boot ROM refused the block", {}, {false, false}, 1},
      {"another byte, then quiet", bytes({0x5A}), {false, false}, 2},
      {"the read fails", {std::nullopt}, {false, true}, 1},
      {"a babbling line is looked at for 32 bytes only", noise, {false, false}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedLink link;
    link.answers = c.answers;
    ExpectStep(protocol::AwaitBootAnswer(link), c.expect);
    EXPECT_EQ(link.receives, c.receives);
    EXPECT_TRUE(link.sent.empty()) << "the answer is only read";
  }
}

}  // namespace
