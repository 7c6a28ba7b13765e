// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 driver against a virtual phone behind a COM port of the Wine prefix: what the
// program sets reaches the device, reads end by the time-out rules, purge drops what is
// stale, and a whole service session crosses byte for byte. Run by with-phone-host.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "RecordingSeat.h"
#include "ShownPort.h"
#include "DirtyPort.h"
#include "PhoneControl.h"
#include "WineHost.h"
#include "protocol/Replies.h"
#include "protocol/Exchange.h"
#include "protocol/Frames.h"
#include "protocol/ModelProfile.h"
#include "serial/TCommPort.h"

using windows_test::Bytes;
using windows_test::FromHex;
using windows_test::Hex;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

template <std::size_t N>
Bytes ToBytes(const std::array<protocol::Byte, N>& bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

class PhoneOnCom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!control.Connected())
      GTEST_SKIP() << "needs the virtual phone: run through tests/windows/with-phone-host.sh";
    com = windows_test::PhoneControl::ComName();
    ASSERT_FALSE(com.empty());
  }

  // A new phone behind the COM port; options as the phone host takes them.
  void NewPhone(const std::string& options = "") {
    const auto path = control.Order("phone " + options);
    ASSERT_TRUE(path) << control.LastError();
  }

  std::string Ask(const std::string& order) {
    const auto answer = control.Order(order);
    EXPECT_TRUE(answer) << order << ": " << control.LastError();
    return answer.value_or("");
  }

  void OpenServiceLine(std::int32_t totalMs) {
    ASSERT_TRUE(port.Open(com));
    ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
    ASSERT_TRUE(port.SetTimeouts({0, 0, static_cast<std::uint32_t>(totalMs), 0, 0}));
  }

  std::int32_t WriteBytes(const Bytes& bytes) {
    return port.Send(bytes).count;
  }

  Bytes ReadBytes(int count) {
    Bytes buffer(static_cast<std::size_t>(count));
    const auto got = port.Receive(buffer).count;
    buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
    return buffer;
  }

  Bytes Exchange(const Bytes& frame, int replyLength) {
    protocol::ReplyBuffer reply{};
    const int got = protocol::ExchangeFrame(port, frame, reply, replyLength).count;
    return Bytes(reply.begin(), reply.begin() + std::max(got, 0));
  }

  windows_test::PhoneControl control;
  std::string com;
  RecordingSeat boxes;
  ShownPort port{boxes};
};

template <class F>
milliseconds Timed(F&& call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

}  // namespace

// A pseudo-terminal keeps every character 8 bits without parity whatever it is told, so
// the rate and the stop bits are what the phone can see.
TEST_F(PhoneOnCom, LineSettingsReachTheDevice) {
  NewPhone();
  ASSERT_TRUE(port.Open(com));
  const struct {
    std::int32_t baud;
    std::int32_t bits;
    const char* stopBits;
    const char* parity;
    const char* device;  // baud, data bits, parity code, stop-bits code as the pty has them
  } cases[] = {
      {57600, 8, "2", "0", "57600 8 0 2"},  // the service line
      {19200, 7, "1", "E", "19200 8 0 0"},
      {9600, 8, "", "o", "9600 8 0 0"},
      {115200, 8, "2", "space", "115200 8 0 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_TRUE(port.SetLine(c.baud, c.bits, c.stopBits, c.parity));
    EXPECT_EQ(Ask("line"), c.device);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The port as a terminal program left it (DirtyPort.h).
class DirtyPort : public PhoneOnCom {
 protected:
  void LeaveDirty() { ASSERT_TRUE(windows_test::LeaveDirty(com)) << GetLastError(); }
};

TEST_F(DirtyPort, OpenMakesTheLineTransparentAndSetLineChangesOnlyItsFour) {
  NewPhone();
  LeaveDirty();
  ASSERT_TRUE(port.Open(com));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  port.Close();

  DCB dcb{};
  ASSERT_TRUE(windows_test::WithRawPort(com, [&](HANDLE, DCB& state) { dcb = state; }));
  EXPECT_EQ(dcb.BaudRate, 57600u);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutxDsrFlow);
  EXPECT_FALSE(dcb.fDsrSensitivity);
  EXPECT_FALSE(dcb.fNull);
  EXPECT_NE(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
  // Wine reads back neither DTR/RTS nor abort-on-error from a pseudo-terminal; Windows does.
  if (!windows_test::RunningUnderWine()) {
    EXPECT_FALSE(dcb.fAbortOnError);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  }
}

// Some virtual COM drivers report every special character as 0. SetCommState refuses a
// DCB whose XonChar equals its XoffChar, even with XON/XOFF off, so an open that kept them
// as found failed on such an adapter. The open sets them apart.
TEST_F(DirtyPort, SpecialCharactersFoundEqualAreSetApart) {
  NewPhone();
  bool preset = false;
  ASSERT_TRUE(windows_test::WithRawPort(com, [&](HANDLE raw, DCB& dcb) {
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.XonChar = dcb.XoffChar = dcb.EofChar = dcb.ErrorChar = dcb.EvtChar = 0;
    preset = SetCommState(raw, &dcb) != 0;
  }));
  if (!preset) GTEST_SKIP() << "this system refuses equal special characters already when set";
  DCB found{};
  ASSERT_TRUE(windows_test::WithRawPort(com, [&](HANDLE, DCB& state) { found = state; }));
  ASSERT_EQ(found.XonChar, found.XoffChar) << "the port kept no equal characters";

  ASSERT_TRUE(port.Open(com));
  EXPECT_TRUE(port.SetLine(57600, 8, "2", "0"));
  port.Close();
  DCB dcb{};
  ASSERT_TRUE(windows_test::WithRawPort(com, [&](HANDLE, DCB& state) { dcb = state; }));
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_NE(dcb.EofChar, dcb.XonChar);
  EXPECT_NE(dcb.EofChar, dcb.XoffChar);
  // Wine reports a fixed error character and no event character; Windows keeps both.
  if (!windows_test::RunningUnderWine()) {
    const char chars[] = {dcb.XonChar, dcb.XoffChar, dcb.EofChar, dcb.ErrorChar, dcb.EvtChar};
    for (std::size_t i = 0; i < std::size(chars); ++i)
      for (std::size_t j = i + 1; j < std::size(chars); ++j)
        EXPECT_NE(chars[i], chars[j]) << "special characters " << i << " and " << j;
  }
}

TEST_F(DirtyPort, FlowControlBytesCrossBothWays) {
  NewPhone();
  LeaveDirty();
  OpenServiceLine(2000);
  // XOFF first: a port still in XON/XOFF mode stops its output there.
  const Bytes out{0x13, 0x11, 0x00, 0x13, 0x7F, 0x11};
  EXPECT_EQ(WriteBytes(out), 6);
  ASSERT_TRUE(control.Order("wait-received 6")) << "the phone got " << Ask("received");
  EXPECT_EQ(Ask("received"), "131100137F11");

  ASSERT_TRUE(control.Order("send 1311001113"));
  EXPECT_EQ(ReadBytes(5), (Bytes{0x13, 0x11, 0x00, 0x11, 0x13}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PhoneOnCom, ReadsEndByTheTimeoutRules) {
  NewPhone();  // switched off: says nothing unless told to
  ASSERT_TRUE(port.Open(com));

  // On a silent line the total limit, multiplier x count + constant, ends the read. Only
  // the lower bound is tight: a read that gives up early is the fault to catch.
  const struct {
    std::uint32_t multiplier, constant;
    long atLeastMs;
  } silent[] = {{200, 0, 540}, {0, 450, 400}, {100, 200, 450}};
  for (const auto& c : silent) {
    SCOPED_TRACE(std::to_string(c.multiplier) + " x 3 + " + std::to_string(c.constant));
    ASSERT_TRUE(port.SetTimeouts({0, c.multiplier, c.constant, 0, 0}));
    Bytes got{0xEE};
    const milliseconds took = Timed([&] { got = ReadBytes(3); });
    EXPECT_TRUE(got.empty());
    EXPECT_GE(took.count(), c.atLeastMs);
    EXPECT_LT(took.count(), 10000);
  }

  // Once the first byte has come, a gap longer than the interval limit ends the read.
  ASSERT_TRUE(port.SetTimeouts({50, 0, 8000, 0, 0}));
  ASSERT_TRUE(control.Order("send 0102030405 0 1500"));
  Bytes got;
  const milliseconds took = Timed([&] { got = ReadBytes(5); });
  EXPECT_EQ(got, Bytes{0x01});
  EXPECT_LT(took.count(), 6000) << "the 1.5 s gap, not the 8 s total, ends the read";

  EXPECT_TRUE(boxes.boxes.empty()) << "a time-out is no failure";
}

TEST_F(PhoneOnCom, WritePurgesAStaleReply) {
  NewPhone();
  OpenServiceLine(300);
  ASSERT_TRUE(control.Order("send A0A5AA"));
  ASSERT_TRUE(control.Order("wait-waiting 3")) << "the stale bytes wait at the device";
  EXPECT_EQ(WriteBytes({protocol::kProbeByte}), 1);
  EXPECT_EQ(ReadBytes(3), Bytes{}) << "nothing of what came before the write is read";
  ASSERT_TRUE(control.Order("wait-received 1")) << "the probe reaches the phone";
  EXPECT_EQ(Ask("received"), "55");
}

// The look for a hang-up between two exchanges asks the driver of a live port for its
// modem lines alone: the port is there, and the bytes waiting at the device stay for the
// read that is to take them.
TEST_F(PhoneOnCom, LineGoneOfALivePortTakesNoByte) {
  NewPhone();
  OpenServiceLine(300);
  ASSERT_TRUE(control.Order("send A0A5AA"));
  ASSERT_TRUE(control.Order("wait-waiting 3"));
  EXPECT_EQ(port.LineGone(), std::nullopt);
  EXPECT_EQ(ReadBytes(3), (Bytes{0xA0, 0xA5, 0xAA}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Probe, boot block, readiness, identification, block read, live contrast, save and exit,
// as the service-mode operations run them, through TCommPort over the Win32 driver.
TEST_F(PhoneOnCom, WholeSessionCrossesByteForByte) {
  const protocol::DisplayBlock stored{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  NewPhone("on leading-zeros=2 model=S45i block=" + Hex(Bytes(stored.begin(), stored.end())));
  Bytes sent;
  std::vector<std::string> frames;
  const auto sending = [&](const Bytes& bytes, bool framed = true) {
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    if (framed) frames.push_back(Hex(bytes));
    return bytes;
  };

  OpenServiceLine(2000);  // an answer ends the read at once; the limit is for a loaded machine
  ASSERT_EQ(WriteBytes(sending({protocol::kProbeByte}, false)), 1);
  ASSERT_EQ(ReadBytes(1), Bytes{protocol::kBootRomAnswer});
  ASSERT_EQ(WriteBytes(sending(ToBytes(protocol::BootBlock), false)), 106);
  ASSERT_EQ(ReadBytes(1), Bytes{protocol::kBootAccepted});
  ASSERT_TRUE(port.SetTimeouts({100, 100, 500, 100, 100}));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  protocol::ReplyBuffer reply{};
  bool ready = false;
  for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
    sending(ToBytes(protocol::PingFrame), false);  // a frame only once the phone is up
    const auto got = protocol::ExchangeFrame(port, protocol::PingFrame, reply, protocol::kPingReplyLength);
    ready = protocol::IsGoodPingAnswer(reply, got.count);
  }
  ASSERT_TRUE(ready);
  frames.push_back(Hex(ToBytes(protocol::PingFrame)));

  protocol::ExchangeFrame(port, sending(ToBytes(protocol::PhoneInfoFrame)), reply,
                          protocol::kPhoneInfoReplyLength);
  EXPECT_EQ(protocol::ModelTextFromReply(reply), "S45i");
  const int got = protocol::ExchangeFrame(port, sending(ToBytes(protocol::ReadBlockFrame)), reply,
                                          protocol::kReadBlockReplyLength).count;
  EXPECT_EQ(protocol::ReadBlockAnswer(reply, got).block, stored);

  EXPECT_EQ(Exchange(sending(ToBytes(protocol::BuildSetContrastFrame(40))),
                     protocol::kContrastReplyLength).size(),
            5u);
  EXPECT_EQ(Exchange(sending(ToBytes(protocol::WritePrepareFrame)), protocol::kWriteReplyLength).size(),
            5u);
  protocol::DisplayBlock saved = stored;
  saved[0] = 40;
  EXPECT_EQ(Exchange(sending(ToBytes(protocol::BuildWriteBlockFrame(saved))),
                     protocol::kWriteReplyLength).size(),
            5u);
  EXPECT_EQ(WriteBytes(sending(ToBytes(protocol::ExitServiceFrame))), 4);
  ASSERT_TRUE(control.Order("wait-stage normal"));

  EXPECT_EQ(Ask("received"), Hex(sent));
  std::string expectedFrames;
  for (const auto& frame : frames) expectedFrames += (expectedFrames.empty() ? "" : " ") + frame;
  EXPECT_EQ(Ask("frames"), expectedFrames);
  EXPECT_EQ(Ask("block"), Hex(Bytes(saved.begin(), saved.end())));
  EXPECT_EQ(Ask("contrast"), "40");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PhoneOnCom, SecondOpenOfAnOpenPortIsRefused) {
  if (windows_test::RunningUnderWine())
    GTEST_SKIP() << "Wine opens a COM port a second time: share mode 0 is not enforced there";
  NewPhone();
  ASSERT_TRUE(port.Open(com));
  ShownPort second{boxes};
  EXPECT_FALSE(second.Open(com));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Error opening the port: " + com + ". Port already in use?");
}
