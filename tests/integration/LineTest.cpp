// SPDX-License-Identifier: GPL-3.0-or-later
// Line settings and raw bytes through the real driver, read back from the pty's side.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "RecordingSeat.h"
#include "ShownPort.h"
#include "PhoneLink.h"
#include "serial/SerialDriver.h"

namespace {

using phonelink::Bytes;
using serial::LineState;
using serial::Parity;
using serial::StopBits;

// A pseudo-terminal keeps every character 8 bits without parity whatever it is told, so
// the rate and the stop bits are what can be seen at the device; the mapping of size and
// parity has its own unit test.
struct LineCase {
  std::int32_t baud;
  std::int32_t byteSize;
  const char* stopBits;
  const char* parity;
  std::uint32_t expectedBaud;
  StopBits expectedStopBits;
};

TEST(LineSettings, ReachTheDevice) {
  const std::vector<LineCase> cases = {
      {57600, 8, "2", "0", 57600, StopBits::Two},
      {9600, 7, "1", "E", 9600, StopBits::One},
      {115200, 5, "2", "odd", 115200, StopBits::Two},
      {19200, 6, "1", "m", 19200, StopBits::One},
      {38400, 8, "1", "Space", 38400, StopBits::One},
      {2400, 8, "", "n", 2400, StopBits::One},
      {230400, 7, "2", "g", 230400, StopBits::Two},
  };
  vphone::VirtualPhone phone;
  RecordingSeat boxes;
  ShownPort port{boxes};
  ASSERT_TRUE(port.Open(phone.DevicePath()));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.baud) + " " + c.stopBits);
    EXPECT_TRUE(port.SetLine(c.baud, c.byteSize, c.stopBits, c.parity));
    const auto line = phone.DeviceLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->baudRate, c.expectedBaud);
    EXPECT_EQ(line->stopBits, c.expectedStopBits);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(LineSettings, RefusedSettingsChangeNothingAndShowNoMessage) {
  struct Refused {
    const char* what;
    std::int32_t baud, byteSize;
    const char* stopBits;
    const char* parity;
  };
  const std::vector<Refused> cases = {
      {"rate without a constant", 12345, 8, "1", "n"},
      {"rate 0", 0, 8, "1", "n"},
      {"negative rate", -9600, 8, "1", "n"},
      {"9 data bits", 57600, 9, "1", "n"},
      {"4 data bits", 57600, 4, "1", "n"},
      {"1.5 stop bits", 57600, 8, "1.5", "n"},
      {"1,5 stop bits", 9600, 7, "1,5", "e"},
  };
  vphone::VirtualPhone phone;
  RecordingSeat boxes;
  ShownPort port{boxes};
  ASSERT_TRUE(port.Open(phone.DevicePath()));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  const LineState service{57600, 8, Parity::None, StopBits::Two};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(port.SetLine(c.baud, c.byteSize, c.stopBits, c.parity));
    EXPECT_EQ(phone.DeviceLine(), service);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  // Nor is a refused line kept: a re-open puts the service line back.
  port.Close();
  ASSERT_TRUE(port.Reopen());
  EXPECT_EQ(phone.DeviceLine(), service);
}

TEST(LineSettings, OpenKeepsTheLineTheDeviceHad) {
  vphone::VirtualPhone phone;
  const LineState before{9600, 8, Parity::None, StopBits::Two};
  {
    auto device = serial::PlatformDriver().Open(phone.DevicePath());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetLineState(before));
  }
  TCommPort port;
  ASSERT_TRUE(port.Open(phone.DevicePath()));
  EXPECT_EQ(phone.DeviceLine(), before);
}

// No echo, no CR/LF translation, no XON/XOFF, no signal characters, all eight bits.
TEST(RawLine, EveryByteValueCrossesUnchangedBothWays) {
  vphone::VirtualPhone phone;  // switched off: takes in everything, answers nothing
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone, 2000);
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

  ASSERT_EQ(phonelink::WriteBytes(port, all), 256);
  EXPECT_TRUE(phone.WaitUntil([&](const auto& r) { return r.AllReceived().size() >= 256; }));
  EXPECT_EQ(phone.Snapshot().AllReceived(), all);

  phone.Send(all);
  EXPECT_EQ(phonelink::ReadBytes(port, 256), all);
  // Nothing came back to the phone: the device echoed none of it.
  std::this_thread::sleep_for(vphone::kQuietTime);
  EXPECT_EQ(phone.Snapshot().AllReceived().size(), 256u);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Reopen, AClosedPortSendsNothingUntilReopenedWithItsSettings) {
  vphone::VirtualPhone phone;
  RecordingSeat boxes;
  ShownPort port{boxes};
  ASSERT_TRUE(port.Open(phone.DevicePath()));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts({0, 0, 150, 0, 0}));
  port.Close();
  {
    // Someone else leaves the device at other settings meanwhile.
    auto device = serial::PlatformDriver().Open(phone.DevicePath());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetLineState({9600, 8, Parity::None, StopBits::One}));
  }

  EXPECT_EQ(phonelink::WriteBytes(port, {0x41}), 0) << "a closed port opens nothing by itself";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error sending commands to COM Port"});
  EXPECT_EQ(phone.DeviceLine(), (LineState{9600, 8, Parity::None, StopBits::One}));
  boxes.Clear();

  ASSERT_TRUE(port.Reopen());
  EXPECT_EQ(phonelink::WriteBytes(port, {0x42}), 1);
  EXPECT_EQ(phone.DeviceLine(), (LineState{57600, 8, Parity::None, StopBits::Two}));
  EXPECT_TRUE(phone.WaitUntil([](const auto& r) { return r.AllReceived() == Bytes{0x42}; }));
  // The stored 150 ms total read time-out is back in force.
  Bytes got;
  const auto took = phonelink::Timed([&] { got = phonelink::ReadBytes(port, 5); });
  EXPECT_TRUE(got.empty());
  EXPECT_GE(took.count(), 140);
  EXPECT_LT(took.count(), 1500);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
