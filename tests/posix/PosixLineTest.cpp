// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PosixSerialDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using serial::LineState;
using serial::Parity;
using serial::StopBits;
using serial::posix::ApplyLineState;
using serial::posix::LineStateOf;
using serial::posix::MakeRaw;

// The c_cflag bits that size, parity and stop bits may change. The speed is masked separately,
// through CBAUD.
constexpr tcflag_t kLineBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// A terminal as a device may hand it over: cooked, with flow control, odd flags set.
termios Cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ECHO | ECHOE | ICANON | ISIG | IEXTEN;
  // Parity and two stop bits are set so that a case such as 921600 8N1 has to clear them, not just
  // add its own. CRTSCTS and HUPCL have to survive.
  t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  cfsetospeed(&t, B9600);
  cfsetispeed(&t, B9600);
  return t;
}

// Parity and stop bits appear as numbers, so a value outside the enum can be printed too.
std::string Describe(const LineState& s) {
  return std::to_string(s.baudRate) + " " + std::to_string(s.byteSize) + " parity " +
         std::to_string(static_cast<int>(s.parity)) + " stop " +
         std::to_string(static_cast<int>(s.stopBits));
}

TEST(ApplyLineState, SetsTheFourSettingsAndNothingElse) {
  struct Case {
    LineState state;
    speed_t speed;
    tcflag_t lineBits;
  };
  // Mark and space are both PARENB with CMSPAR; PARODD makes the difference, set for mark and
  // clear for space.
  const std::vector<Case> cases = {
      {{57600, 8, Parity::None, StopBits::Two}, B57600, CS8 | CSTOPB},
      {{9600, 7, Parity::Even, StopBits::One}, B9600, CS7 | PARENB},
      {{115200, 5, Parity::Odd, StopBits::Two}, B115200, CS5 | PARENB | PARODD | CSTOPB},
      {{19200, 6, Parity::Mark, StopBits::One}, B19200, CS6 | PARENB | PARODD | CMSPAR},
      {{300, 8, Parity::Space, StopBits::One}, B300, CS8 | PARENB | CMSPAR},
      {{921600, 8, Parity::None, StopBits::One}, B921600, CS8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.state));
    const termios before = Cooked();
    termios t = before;
    ASSERT_TRUE(ApplyLineState(t, c.state));
    EXPECT_EQ(t.c_cflag & kLineBits, c.lineBits);
    // Linux keeps the speed inside c_cflag as well, so its bits are taken out of both sides before
    // the rest is compared.
    EXPECT_EQ(t.c_cflag & ~kLineBits & ~tcflag_t{CBAUD}, before.c_cflag & ~kLineBits & ~tcflag_t{CBAUD});
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_iflag, before.c_iflag);
    EXPECT_EQ(t.c_oflag, before.c_oflag);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
    // Reading the settings back must give the state that went in, which ties the two mappings
    // together.
    EXPECT_EQ(LineStateOf(t), c.state);
  }
}

TEST(ApplyLineState, RefusesWhatTermiosCannotSayAndLeavesTheTerminalAlone) {
  // Each case has a single bad value among good ones, so a refusal can only come from that value.
  const std::vector<LineState> cases = {
      {12345, 8, Parity::None, StopBits::One},
      {0, 8, Parity::None, StopBits::One},
      {57600, 9, Parity::None, StopBits::One},
      {57600, 4, Parity::None, StopBits::One},
      {57600, 8, Parity::None, StopBits::OnePointFive},
      {57600, 8, static_cast<Parity>(7), StopBits::One},
  };
  for (const auto& state : cases) {
    SCOPED_TRACE(Describe(state));
    const termios before = Cooked();
    termios t = before;
    EXPECT_FALSE(ApplyLineState(t, state));
    // Compares the whole structure, so a speed written before the stop bits were refused would be
    // noticed.
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
  }
}

TEST(LineStateOf, SpeedWithoutANumberReadsAsZero) {
  termios t = Cooked();
  cfsetospeed(&t, B0);
  EXPECT_EQ(LineStateOf(t).baudRate, 0u);
}

TEST(MakeRaw, PassesEveryByteAndKeepsTheLine) {
  termios t = Cooked();
  // Taken before MakeRaw, as the reference for what it must leave alone.
  const LineState line = LineStateOf(t);
  MakeRaw(t);
  EXPECT_EQ(LineStateOf(t), line);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);  // flow control is the device's business
  EXPECT_TRUE(t.c_iflag & INPCK);    // so is the parity check
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ECHO | ECHOE | ICANON | ISIG | IEXTEN), 0u);
  // Cooked() sets neither bit, so MakeRaw has to add them: CREAD turns the receiver on, and CLOCAL
  // ignores the modem control lines.
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  // Cooked() had 0 and 5 here. With 1 and 0 a blocking read waits for at least one byte, without a
  // timer.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

}  // namespace
