#include <gtest/gtest.h>

#include "FakeSerialDriver.h"
#include "PortFailureLog.h"
#include "protocol/Exchange.h"
#include "protocol/Pause.h"

using namespace protocol;

namespace {

using Calls = std::vector<std::string>;

// Records pauses instead of sleeping, and lets a test act during one.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.SetFailureSink(reported.Sink());
    ASSERT_TRUE(port.Open("COM1"));
    ASSERT_TRUE(port.SetTimeouts(100, 100, 500, 100, 100));
    mark = driver.calls.size();
  }
  FakeSerialDriver driver;
  TCommPort port{driver};
  PortFailureLog reported;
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
  EXPECT_EQ(ExchangeFrame(port, PingFrame, reply, 5, wait), 5);
  EXPECT_EQ(driver.CallsSince(mark),
            (Calls{"PurgeReceive", "PurgeTransmit", "Write 02 01 03 14", "Pause", "Read 5"}));
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_GE(pauses[0], 99);
  EXPECT_LE(pauses[0], 100);
  EXPECT_EQ(reply[5], 0x00) << "the buffer is cleared before the read";
}
