// SPDX-License-Identifier: GPL-3.0-or-later
// The standalone virtual-phone program, as scripts and the Windows tests under Wine use
// it: first line the device path, serves until its standard input closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhoneLink.h"
#include "RecordingSeat.h"
#include "ShownPort.h"
#include "VirtualPhoneProcess.h"
#include "protocol/Exchange.h"
#include "protocol/Replies.h"
#include "serial/TCommPort.h"

namespace {

using phonelink::Bytes;
using testproc::VirtualPhoneProcess;

TEST(VirtualPhoneProgram, ServesItsDeviceUntilStandardInputCloses) {
  VirtualPhoneProcess program({"--on-after-probes", "1", "--model", "C55", "--block",
                               "30 01 02 03 04 05 06 07 08 09"});
  const std::string path = program.Device();
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

  RecordingSeat boxes;
  ShownPort port{boxes};
  ASSERT_TRUE(port.Open(path));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts({0, 0, 300, 0, 0}));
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
    const auto got = protocol::ExchangeFrame(port, protocol::PingFrame, reply, protocol::kPingReplyLength);
    ready = protocol::IsGoodPingAnswer(reply, got.count);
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

// The bytes of --block and --model-hex as people type them: packed, spaced or with
// colons, either case; anything else is refused before the device exists.
TEST(VirtualPhoneProgram, TakesHexAsPeopleTypeIt) {
  const struct {
    const char* option;
    const char* text;
    const char* stored;  // the block the phone holds at its end (--log); nullptr: refused
  } cases[] = {
      {"--block", "2a112233445566778899", "2A 11 22 33 44 55 66 77 88 99"},
      {"--block", "2A 11 22 33 44 55 66 77 88 99", "2A 11 22 33 44 55 66 77 88 99"},
      {"--block", "2a:11:22:33:44:55:66:77:88:Ff", "2A 11 22 33 44 55 66 77 88 FF"},
      {"--block", " 2a11 2233:445566778899 ", "2A 11 22 33 44 55 66 77 88 99"},
      {"--model-hex", "53 34 35 69 00 00 00 00 00 00 00 00", "2A 11 22 33 44 55 66 77 88 99"},
      {"--block", "2a11223344556677889", nullptr},    // an odd digit
      {"--block", "2a1122334455667788", nullptr},     // nine bytes
      {"--block", "2a11223344556677889900", nullptr}, // eleven
      {"--block", "0x2a112233445566778899", nullptr},
      {"--block", "-1112233445566778899a", nullptr},  // a sign is no digit
      {"--block", "2g112233445566778899", nullptr},
      {"--model-hex", "53 34 35 69", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " \"" + c.text + "\"");
    VirtualPhoneProcess program({c.option, c.text, "--log"});
    if (c.stored) {
      EXPECT_EQ(program.Device().rfind("/dev/", 0), 0u) << program.Errors();
      EXPECT_EQ(program.End(), 0);
      EXPECT_NE(program.Errors().find(std::string("stored block: ") + c.stored + "\n"),
                std::string::npos)
          << program.Errors();
    } else {
      EXPECT_EQ(program.Device(), "");
      EXPECT_EQ(program.End(), 2);
      EXPECT_NE(program.Errors().find(std::string(c.option) + ": needs "), std::string::npos)
          << program.Errors();
    }
  }
}

}  // namespace
