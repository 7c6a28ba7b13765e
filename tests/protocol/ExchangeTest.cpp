// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "FakeSerialDriver.h"
#include "PortFailureLog.h"
#include "protocol/Exchange.h"
#include "serial/TCommPort.h"
#include "protocol/Pause.h"

using namespace protocol;

namespace {

using Calls = std::vector<std::string>;

// Records pauses instead of sleeping, and lets a test act during one.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.SetTimeouts({100, 100, 500, 100, 100}));
    mark = driver.calls.size();
  }
  FakeSerialDriver driver;
  TCommPort port{driver};
  std::vector<long long> pauses;
  std::function<void()> duringPause;
  std::size_t mark = 0;
  // Records pauses instead of sleeping.
  Wait wait = [this](Clock::time_point deadline) {
    pauses.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    driver.calls.push_back("Pause");
    if (duringPause) duringPause();
  };
};

}  // namespace

TEST_F(ExchangeTest, WritesPausesThenReadsTheReply) {
  driver.peer = [](const FakeSerialDriver::Bytes&) {
    return FakeSerialDriver::Bytes{0x02, 0x02, 0x00, 0x14, 0xAA};
  };
  ReplyBuffer reply;
  reply.fill(0xEE);
  EXPECT_EQ(ExchangeFrame(port, PingFrame, reply, 5, wait), (serial::Transfer{5, std::nullopt}));
  EXPECT_EQ(driver.CallsSince(mark),
            (Calls{"PurgeReceive", "PurgeTransmit", "Write 02 01 03 14", "Pause", "Read 5"}));
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_GE(pauses[0], 99);
  EXPECT_LE(pauses[0], 100);
  EXPECT_EQ(reply[5], 0x00) << "the buffer is cleared before the read";
}

// The contrast frame's exchange: its reply is read under its own limit, and the limit that
// stays is put on once the reply is in. A failure anywhere skips the rest: one message,
// no read on a failing port, and the caller hears that the port failed.
TEST_F(ExchangeTest, ReadTimeoutsGoOnAroundTheReadAndAFailureSkipsTheRest) {
  const ReadTimeouts contrast{serial::Timeouts{0, 0, 100, 0, 0}, serial::Timeouts{0, 0, 500, 0, 0}};
  const Byte frame[] = {0x05, 0x02, 0x07, 0x10, 0x2A};
  const Calls whole{"PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 2A", "Pause",
                    "SetTimeouts 0 0 100 0 0", "Read 5", "SetTimeouts 0 0 500 0 0"};
  const struct {
    const char* what;
    const char* failing;  // the driver call that fails, and which of them
    int occurrence;
    std::int32_t count;
    bool failed;
    Calls calls;
    std::vector<std::string> messages;
  } cases[] = {
      {"nothing fails", "", 0, 5, false, whole, {}},
      {"the write", "Write", 1, 0, true,
       {"PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 2A"},
       {"Error sending commands to COM Port"}},
      {"the read's limit", "SetTimeouts", 1, 0, true,
       {"PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 2A", "Pause", "SetTimeouts 0 0 100 0 0"},
       {"Error setting COM timeouts"}},
      {"the read", "Read", 1, 0, true,
       {"PurgeReceive", "PurgeTransmit", "Write 05 02 07 10 2A", "Pause", "SetTimeouts 0 0 100 0 0",
        "Read 5"},
       {"can't read from COM Port"}},
      {"the limit that stays", "SetTimeouts", 2, 5, true, whole, {"Error setting COM timeouts"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialDriver fake;
    TCommPort subject(fake);
    ASSERT_TRUE(subject.Open("COM1"));
    fake.peer = [](const FakeSerialDriver::Bytes&) {
      return FakeSerialDriver::Bytes{0x05, 0x02, 0x07, 0x10, 0x00};
    };
    if (*c.failing) fake.FailCall(c.failing, c.occurrence, 1);
    const std::size_t from = fake.calls.size();
    PortFailureLog reported;
    ReplyBuffer reply{};
    const Wait pause = [&fake](Clock::time_point) { fake.calls.push_back("Pause"); };
    const Exchanged got = reported(ExchangeFrame(subject, frame, reply, 5, pause, contrast));
    EXPECT_EQ(got.count, c.count);
    EXPECT_EQ(got.failure.has_value(), c.failed);
    EXPECT_EQ(fake.CallsSince(from), c.calls);
    EXPECT_EQ(reported.Messages(), c.messages) << "the exchange returns its one failure";
  }
}
