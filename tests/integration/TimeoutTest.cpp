// SPDX-License-Identifier: GPL-3.0-or-later
// Read and write time-outs, and the purge, through the real driver. Bounds are generous:
// a loaded machine may be late, never early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSeat.h"
#include "PhoneLink.h"
#include "protocol/Exchange.h"
#include "serial/TCommPort.h"

namespace {

using phonelink::Bytes;
using std::chrono::milliseconds;

constexpr std::int32_t kMaxDword = -1;  // 0xFFFFFFFF as TCommPort takes it

class Timeouts : public ::testing::Test {
 protected:
  void SetUp() override {
    port.SetFailureSink(boxes.PortSink());
    ASSERT_TRUE(port.Open(phone.DevicePath()));
  }

  vphone::VirtualPhone phone;  // switched off: answers nothing unless told to send
  RecordingSeat boxes;
  TCommPort port;
};

TEST_F(Timeouts, TotalLimitEndsAReadThatGetsNothing) {
  struct Case {
    const char* what;
    std::int32_t multiplier, constant, count;
    long expectedMs;
  };
  const std::vector<Case> cases = {
      {"constant", 0, 100, 5, 100},
      {"multiplier x count", 20, 0, 5, 100},
      {"both", 10, 50, 10, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(port.SetTimeouts(0, c.multiplier, c.constant, 0, 0));
    Bytes got;
    const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, c.count); });
    EXPECT_TRUE(got.empty());
    EXPECT_GE(took.count(), c.expectedMs - 10);
    EXPECT_LT(took.count(), 1000);
  }
  EXPECT_TRUE(boxes.boxes.empty());  // a time-out is no failure
}

TEST_F(Timeouts, ReadEndsAsSoonAsTheCountCame) {
  ASSERT_TRUE(port.SetTimeouts(0, 0, 5000, 0, 0));
  phone.Send({1, 2, 3, 4, 5}, milliseconds(30));
  Bytes got;
  const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 5); });
  EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_LT(took.count(), 2000);
}

TEST_F(Timeouts, TotalLimitReturnsWhatCameSoFar) {
  ASSERT_TRUE(port.SetTimeouts(0, 0, 150, 0, 0));
  phone.Send({7, 8}, milliseconds(20));
  Bytes got;
  const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 10); });
  EXPECT_EQ(got, (Bytes{7, 8}));
  EXPECT_GE(took.count(), 140);
  EXPECT_LT(took.count(), 1500);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Timeouts, IntervalEndsALongReadOnceTheBytesPause) {
  ASSERT_TRUE(port.SetTimeouts(50, 0, 5000, 0, 0));
  phone.Send({1, 2, 3}, milliseconds(20));
  Bytes got;
  const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 30); });
  EXPECT_EQ(got, (Bytes{1, 2, 3}));
  EXPECT_GE(took.count(), 60);  // 20 ms until the bytes, then more than 50 ms of quiet
  EXPECT_LT(took.count(), 2500);
}

TEST_F(Timeouts, IntervalLetsASteadyStreamThrough) {
  ASSERT_TRUE(port.SetTimeouts(400, 0, 5000, 0, 0));
  const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
  phone.Send(bytes, milliseconds(0), milliseconds(15));
  EXPECT_EQ(phonelink::ReadBytes(port, 8), bytes);
}

TEST_F(Timeouts, IntervalCutsAStreamWithALongGap) {
  ASSERT_TRUE(port.SetTimeouts(50, 0, 5000, 0, 0));
  phone.Send({1, 2}, milliseconds(0), milliseconds(600));
  EXPECT_EQ(phonelink::ReadBytes(port, 2), Bytes{1});
}

TEST_F(Timeouts, MaxIntervalAloneReturnsAtOnceWithWhatIsThere) {
  ASSERT_TRUE(port.SetTimeouts(kMaxDword, 0, 0, 0, 0));
  Bytes got;
  auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 10); });
  EXPECT_TRUE(got.empty());
  EXPECT_LT(took.count(), 500);

  phone.Send({4, 5, 6});
  ASSERT_TRUE(phone.WaitUntilWaitingAtDevice(3));
  took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 10); });
  EXPECT_EQ(got, (Bytes{4, 5, 6}));
  EXPECT_LT(took.count(), 500);
}

TEST_F(Timeouts, MaxIntervalAndMultiplierReturnOnTheFirstBytes) {
  ASSERT_TRUE(port.SetTimeouts(kMaxDword, kMaxDword, 3000, 0, 0));
  phone.Send({9, 9}, milliseconds(100));
  Bytes got;
  auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 10); });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), 9);
  EXPECT_GE(took.count(), 90);
  EXPECT_LT(took.count(), 2000);

  // With nothing coming, the constant ends it.
  ASSERT_TRUE(port.SetTimeouts(kMaxDword, kMaxDword, 150, 0, 0));
  took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 10); });
  EXPECT_TRUE(got.empty());
  EXPECT_GE(took.count(), 140);
  EXPECT_LT(took.count(), 1500);
}

TEST_F(Timeouts, WriteLimitEndsAWriteTheDeviceCannotTake) {
  phone.Reconfigure([](vphone::PhoneConfig& c) { c.deaf = true; });
  ASSERT_TRUE(port.SetTimeouts(0, 0, 100, 0, 200));
  const Bytes lots(4 << 20, 0x33);  // far more than a pty buffers
  std::int32_t written = 0;
  const auto took = phonelink::Timed([&] { written = phonelink::WriteBytes(port, lots); });
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<std::int32_t>(lots.size()));
  EXPECT_GE(took.count(), 190);
  EXPECT_LT(took.count(), 2000);
  EXPECT_TRUE(boxes.boxes.empty());  // a time-out is no failure
}

TEST(Purge, AStaleReplyNeverReachesTheNextExchange) {
  vphone::VirtualPhone phone(phonelink::SwitchedOn());
  RecordingSeat boxes;
  TCommPort port;
  port.SetFailureSink(boxes.PortSink());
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
