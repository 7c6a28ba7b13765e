// SPDX-License-Identifier: GPL-3.0-or-later
// Read and write time-outs, and the purge, through the real driver. Bounds are generous:
// a loaded machine may be late, never early.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingSeat.h"
#include "ShownPort.h"
#include "PhoneLink.h"
#include "protocol/Exchange.h"
#include "serial/TCommPort.h"

namespace {

using phonelink::Bytes;
using std::chrono::milliseconds;

constexpr std::uint32_t kMaxDword = 0xFFFFFFFF;  // MAXDWORD of a COM port's time-outs

// A switched-off phone (it answers nothing unless told to send) on an open port.
struct QuietLine {
  QuietLine() { opened = static_cast<bool>(port.Open(phone.DevicePath())); }

  vphone::VirtualPhone phone;
  RecordingSeat boxes;
  ShownPort port{boxes};
  bool opened = false;
};

TEST(Timeouts, ReadsEndByTheirLimits) {
  const struct {
    const char* what;
    std::uint32_t interval, multiplier, constant;
    Bytes sent;          // what the phone sends
    int afterMs, gapMs;  // when it starts, from the read's start, and between two bytes
    bool waiting;        // sent before the read, and waiting at the device when it starts
    int count;           // asked for
    Bytes got;           // what the read returns
    bool orMore;         // the rest of what was sent may come with it
    long atLeastMs, belowMs;  // how long the read took; 0: no bound
  } cases[] = {
      {"total: constant, nothing comes", 0, 0, 100, {}, 0, 0, false, 5, {}, false, 90, 1000},
      {"total: multiplier x count, nothing comes", 0, 20, 0, {}, 0, 0, false, 5, {}, false, 90, 1000},
      {"total: both, nothing comes", 0, 10, 50, {}, 0, 0, false, 10, {}, false, 140, 1000},
      {"total: the count came", 0, 0, 5000, {1, 2, 3, 4, 5}, 30, 0, false, 5, {1, 2, 3, 4, 5}, false,
       0, 2000},
      {"total: what came so far", 0, 0, 150, {7, 8}, 20, 0, false, 10, {7, 8}, false, 140, 1500},
      // 20 ms until the bytes, then more than 50 ms of quiet.
      {"interval: the bytes pause", 50, 0, 5000, {1, 2, 3}, 20, 0, false, 30, {1, 2, 3}, false, 60,
       2500},
      {"interval: a steady stream", 400, 0, 5000, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 15, false, 8,
       {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, 0},
      {"interval: a stream with a long gap", 50, 0, 5000, {1, 2}, 0, 600, false, 2, {1}, false, 0, 0},
      {"MAXDWORD interval alone: nothing there", kMaxDword, 0, 0, {}, 0, 0, false, 10, {}, false, 0,
       500},
      {"MAXDWORD interval alone: what is there", kMaxDword, 0, 0, {4, 5, 6}, 0, 0, true, 10,
       {4, 5, 6}, false, 0, 500},
      {"MAXDWORD interval and multiplier: the first bytes", kMaxDword, kMaxDword, 3000, {9, 9}, 100,
       0, false, 10, {9}, true, 90, 2000},
      {"MAXDWORD interval and multiplier: the constant, nothing comes", kMaxDword, kMaxDword, 150,
       {}, 0, 0, false, 10, {}, false, 140, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QuietLine line;
    ASSERT_TRUE(line.opened);
    ASSERT_TRUE(line.port.SetTimeouts({c.interval, c.multiplier, c.constant, 0, 0}));
    if (c.waiting) {
      line.phone.Send(c.sent);
      ASSERT_TRUE(line.phone.WaitUntilWaitingAtDevice(c.sent.size()));
    } else if (!c.sent.empty()) {
      line.phone.Send(c.sent, milliseconds(c.afterMs), milliseconds(c.gapMs));
    }
    Bytes got;
    const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(line.port, c.count); });
    if (c.orMore) {
      ASSERT_GE(got.size(), c.got.size());
      ASSERT_LE(got.size(), c.sent.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), c.sent.begin()));
    } else {
      EXPECT_EQ(got, c.got);
    }
    if (c.atLeastMs) {
      EXPECT_GE(took.count(), c.atLeastMs);
    }
    if (c.belowMs) {
      EXPECT_LT(took.count(), c.belowMs);
    }
    EXPECT_TRUE(line.boxes.boxes.empty());  // a time-out is no failure
  }
}

TEST(Timeouts, WriteLimitEndsAWriteTheDeviceCannotTake) {
  QuietLine line;
  ASSERT_TRUE(line.opened);
  line.phone.Reconfigure([](vphone::PhoneConfig& c) { c.deaf = true; });
  ASSERT_TRUE(line.port.SetTimeouts({0, 0, 100, 0, 200}));
  const Bytes lots(4 << 20, 0x33);  // far more than a pty buffers
  std::int32_t written = 0;
  const auto took = phonelink::Timed([&] { written = phonelink::WriteBytes(line.port, lots); });
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<std::int32_t>(lots.size()));
  EXPECT_GE(took.count(), 190);
  EXPECT_LT(took.count(), 2000);
  EXPECT_TRUE(line.boxes.boxes.empty());  // a time-out is no failure
}

TEST(Purge, AStaleReplyNeverReachesTheNextExchange) {
  vphone::VirtualPhone phone(phonelink::SwitchedOn());
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone);
  phonelink::BootIntoServiceMode(port, phone);

  // A ping whose answer nobody reads.
  ASSERT_EQ(phonelink::WriteBytes(port, Bytes(protocol::PingFrame.begin(), protocol::PingFrame.end())),
            4);
  ASSERT_TRUE(phone.WaitUntilWaitingAtDevice(protocol::kGoodPingAnswer.size()));

  protocol::ReplyBuffer reply{};
  const int got =
      protocol::ExchangeFrame(port, protocol::PhoneInfoFrame, reply, protocol::kPhoneInfoReplyLength).count;
  ASSERT_EQ(got, protocol::kPhoneInfoReplyLength);
  const Bytes expected = vphone::PhoneInfoReply(vphone::PhoneConfig{}.model);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + got), expected);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
