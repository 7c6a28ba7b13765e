// The standalone virtual-phone program, as scripts and the Windows tests under Wine use
// it: first line the device path, serves until its standard input closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhoneLink.h"
#include "RecordingSeat.h"
#include "VirtualPhoneProcess.h"
#include "protocol/Exchange.h"

namespace {

using phonelink::Bytes;
using testproc::VirtualPhoneProcess;

TEST(VirtualPhoneProgram, ServesItsDeviceUntilStandardInputCloses) {
  VirtualPhoneProcess program({"--on-after-probes", "1", "--model", "C55", "--block",
                               "30 01 02 03 04 05 06 07 08 09"});
  const std::string path = program.Device();
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

  RecordingSeat boxes;
  TCommPort port;
  port.SetFailureSink(boxes.PortSink());
  ASSERT_TRUE(port.Open(path));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts(0, 0, 300, 0, 0));
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_TRUE(phonelink::ReadBytes(port, 1).empty());  // the one unheard probe
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  const Bytes boot(protocol::BootBlock.begin(), protocol::BootBlock.end());
  ASSERT_EQ(phonelink::WriteBytes(port, boot), static_cast<std::int32_t>(boot.size()));
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootAccepted});
  // The service mode comes up after the boot delay; ask until it answers.
  protocol::ReplyBuffer reply{};
  bool ready = false;
  for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
    protocol::ExchangeFrame(port, protocol::PingFrame, reply, protocol::kPingReplyLength);
    ready = protocol::IsGoodPingAnswer(reply);
  }
  ASSERT_TRUE(ready);
  protocol::ExchangeFrame(port, protocol::PhoneInfoFrame, reply, protocol::kPhoneInfoReplyLength);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()) + 4), "C55");
  protocol::ExchangeFrame(port, protocol::ReadBlockFrame, reply, protocol::kReadBlockReplyLength);
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 14),
            (Bytes{0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(boxes.boxes.empty());

  EXPECT_EQ(program.End(), 0);
}

TEST(VirtualPhoneProgram, RefusesAnUnknownOption) {
  VirtualPhoneProcess program({"--no-such-option"});
  EXPECT_EQ(program.Device(), "");
  EXPECT_EQ(program.End(), 2);
}

}  // namespace
