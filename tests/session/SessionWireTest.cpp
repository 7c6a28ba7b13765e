// SPDX-License-Identifier: GPL-3.0-or-later
// A whole session, call by call and byte for byte, with every byte written out here rather
// than taken from the program's own constants: the boot block, the frames, the reply
// lengths, the line and the time-outs.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kBootBlock = kBootBlockHex;

Lines Exchange(const std::string& frame, int replyLength) {
  return {"PurgeReceive", "PurgeTransmit", "Write " + frame, "Read " + std::to_string(replyLength)};
}

void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(SessionWire, AWholeSessionCallByCall) {
  SessionRig rig;
  rig.phone.probesBeforeOn = 1;
  rig.phone.pingsBeforeReady = 1;
  rig.phone.block = {0x20, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  rig.Start();
  rig.session.ContrastTick();
  rig.session.SetContrast(0x2A);
  rig.session.Save();
  rig.session.ExitServiceMode();

  Lines expected{"Open COM1", "GetLineState", "SetLineState 57600 8 0 2",
                 "SetTimeouts 0 0 100 100 100"};
  Append(expected, Exchange("55", 2));  // unanswered
  // Whatever came since, taken at once: an A0 after the read gave up answers that probe.
  Append(expected, {"SetTimeouts 4294967295 0 0 100 100", "Read 16", "SetTimeouts 0 0 100 100 100"});
  Append(expected, Exchange("55", 2));  // A0
  Append(expected, Exchange(kBootBlock, 1));
  Append(expected, {"SetTimeouts 100 100 500 100 100", "GetLineState", "SetLineState 57600 8 0 2"});
  Append(expected, Exchange("02 01 03 14", 5));  // unanswered
  // An answer that may still come late is waited for, then purged, before the next ping
  // (a booting phone sends nothing to wait long for).
  Append(expected, {"SetTimeouts 0 0 100 100 100", "Read 500", "SetTimeouts 100 100 500 100 100"});
  Append(expected, Exchange("02 01 03 14", 5));  // ready
  Append(expected, Exchange("02 01 03 14", 5));  // identification's own poll
  Append(expected, Exchange("0E 01 0F 07", 16));
  Append(expected, Exchange("14 08 1C 14 8F 13 00 00 0A 00 82", 30));
  // The first tick looks whether the line hung up (no byte taken), then sends the stored
  // contrast; its reply is read under a short limit.
  Append(expected, {"HungUp", "PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 20",
                    "SetTimeouts 0 0 100 100 100", "Read 5", "SetTimeouts 0 0 500 100 100"});
  Append(expected, Exchange("14 07 13 11 8F 13 0A 00 00 87", 5));
  Append(expected, Exchange("14 10 04 12 8F 13 00 00 2A 01 02 03 04 05 06 07 08 09 A5", 5));
  // The save is confirmed by reading the block back, under the service mode's read limits;
  // those in force come back after it.
  Append(expected, {"PurgeReceive", "PurgeTransmit", "Write 14 08 1C 14 8F 13 00 00 0A 00 82",
                    "SetTimeouts 100 100 500 100 100", "Read 30", "SetTimeouts 0 0 500 100 100"});
  Append(expected, {"PurgeReceive", "PurgeTransmit", "Write 0E 01 0F 04", "Close"});
  EXPECT_EQ(rig.driver.calls, expected);

  // Pauses: 10 ms after each probe read, 100 ms after the boot block and in each exchange.
  EXPECT_EQ(rig.seat.waitMs.size(), 12u);
  for (std::size_t i = 0; i < rig.seat.waitMs.size(); ++i)
    EXPECT_NEAR(rig.seat.waitMs[i], i < 2 ? 10 : 100, 2) << "wait " << i;
  EXPECT_TRUE(rig.seat.boxes.empty());
}

TEST(SessionWire, ExitFrameWithTheDeviceGoneStillEndsServiceMode) {
  SessionRig rig;
  rig.Start();
  ASSERT_TRUE(rig.session.Reading().serviceModeActive);
  rig.driver.FailCall("Write", rig.driver.CallCount("Write") + 1);
  rig.session.ExitServiceMode();
  EXPECT_EQ(rig.seat.Shown(), Lines{"Error sending commands to COM Port"});
  EXPECT_FALSE(rig.session.Reading().serviceModeActive);
  EXPECT_FALSE(rig.driver.DeviceOpen());
}

TEST(SessionWire, OpenFailureIsTheCaptionedPortError) {
  SessionRig rig;
  rig.driver.busy = {"COM1"};
  rig.Start();
  EXPECT_EQ(rig.seat.Shown(),
            Lines{"COM Port Error: Error opening the port: COM1. Port already in use?"});
  EXPECT_EQ(rig.session.Reading().start, session::StartOutcome::OpenFailed);
  EXPECT_TRUE(rig.session.Reading().startReachable);
  EXPECT_EQ(rig.session.State(), session::WindowState{});
}

}  // namespace

namespace {

// The readiness check the start and the identification make: only the whole good answer
// counts, and a short answer never passes on the bytes of an earlier one. The first ping
// after the boot gets the case's answer, every later one the good answer: a start that took
// it for ready pings once more (the identification's own) before it asks for the model, one
// that did not pings twice more.
TEST(SessionWire, ReadinessNeedsTheWholeGoodAnswer) {
  const struct {
    FakeSerialDriver::Bytes answer;
    bool ready;
  } cases[] = {
      {{0x02, 0x02, 0x00, 0x14, 0xAA}, true},
      {{0x02, 0x02, 0x00, 0x14, 0xAA, 0x55, 0x66}, true},  // extra bytes are not read
      {{0x02, 0x02, 0x00, 0x14, 0xAB}, false},
      {{0x03, 0x02, 0x00, 0x14, 0xAA}, false},
      {{0x02, 0x02, 0x00, 0x14}, false},                   // short
      {{}, false},
      {{0x00, 0x02, 0x02, 0x00, 0x14, 0xAA}, true},      // a leading 00 is stepped over
      {{0x05, 0x02, 0x07, 0x10, 0x00, 0x02, 0x02, 0x00, 0x14, 0xAA}, true},  // a late answer too
      {{0xA0, 0x02, 0x02, 0x00, 0x14, 0xAA}, false},     // a stray byte is not
  };
  for (const auto& c : cases) {
    SessionRig rig;
    rig.phone.pingsBeforeReady = 0;
    int pings = 0;
    rig.phone.distort = [&](vphone::FrameKind kind, FakeSerialDriver::Bytes answer) {
      if (kind != vphone::FrameKind::Ping || ++pings > 1) return answer;
      return c.answer;
    };
    rig.Start();
    const Lines identified{kPing, kPing, kPhoneInfo};
    const Lines notYet{kPing, kPing, kPing, kPhoneInfo};
    const Lines& expected = c.ready ? identified : notYet;
    const auto boot = std::find(rig.phone.received.begin(), rig.phone.received.end(), kBootBlock);
    ASSERT_NE(boot, rig.phone.received.end());
    EXPECT_EQ(Lines(boot + 1, boot + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected)
        << HexText(c.answer, " ");
    EXPECT_EQ(rig.session.Reading().model, "S45") << HexText(c.answer, " ");
  }
  // A short answer after a good one must not pass: the old bytes are gone, and the model is
  // not asked for.
  SessionRig rig;
  rig.phone.pingsBeforeReady = 0;
  int pings = 0;
  rig.phone.distort = [&](vphone::FrameKind kind, FakeSerialDriver::Bytes answer) {
    if (kind != vphone::FrameKind::Ping || ++pings == 1) return answer;
    return FakeSerialDriver::Bytes{0x02, 0x02};
  };
  rig.Start();
  EXPECT_EQ(std::count(rig.phone.received.begin(), rig.phone.received.end(), kPhoneInfo), 0);
  EXPECT_EQ(rig.session.Reading().model, "");
}

}  // namespace
