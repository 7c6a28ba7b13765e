// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "FakeSerialDriver.h"
#include "PortFailureLog.h"
#include "serial/TCommPort.h"

namespace {

using Calls = std::vector<std::string>;

// The service line and time-outs as the boot sets them.
void OpenService(TCommPort& port, const std::string& text) {
  ASSERT_TRUE(port.Open(text));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts({100, 100, 500, 100, 100}));
}

class CommPortTest : public ::testing::Test {
 protected:
  // The driver is declared before the port so that it is destroyed after it; the port's destructor
  // still closes its device through the driver.
  FakeSerialDriver driver;
  TCommPort port{driver};
  // Calling this with a result records the failure it carries, if there is one, and returns the
  // result for the check around it.
  PortFailureLog reported;

  void OpenServiceLine(const std::string& text = "COM1") { OpenService(port, text); }
};

// One byte, which the driver's call log shows as "Write 55".
const std::uint8_t kProbe[] = {0x55};

// Takes the first list by value and appends to that copy, so the shared constants passed in stay
// unchanged.
Calls Concat(Calls first, const Calls& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

}  // namespace

TEST_F(CommPortTest, OpenFailuresQuoteTheWholePortText) {
  driver.devices = {"COM1:", "COM5"};
  driver.busy = {"COM5"};
  const struct {
    const char* portText;
    const char* deviceName;
  } cases[] = {
      {"", ""},
      {"COM9", "COM9"},
      {"COM5", "COM5"},  // held by someone else
      {"COM2: a:b", "COM2:"},
      {"COM7: Serial6", "COM7:"},
  };
  for (const auto& c : cases) {
    reported.Clear();
    EXPECT_FALSE(reported(port.Open(c.portText))) << c.portText;
    EXPECT_FALSE(driver.DeviceOpen());
    EXPECT_EQ(driver.calls.back(), std::string("Open ") + c.deviceName);
    ASSERT_EQ(reported.failures.size(), 1u);
    EXPECT_EQ(reported.failures[0].call, serial::FailedCall::Open);
    EXPECT_EQ(reported.failures[0].caption, "COM Port Error");
    EXPECT_EQ(reported.failures[0].message,
              std::string("Error opening the port: ") + c.portText + ". Port already in use?");
  }
  const auto mark = driver.calls.size();
  EXPECT_FALSE(port.Reopen()) << "a port that never opened has nothing to open again";
  EXPECT_EQ(driver.CallsSince(mark), Calls{});
}

TEST_F(CommPortTest, SuccessfulOpenHandsTheDeviceName) {
  EXPECT_TRUE(reported(port.Open("COM1: Serial0")));
  EXPECT_TRUE(driver.DeviceOpen());
  EXPECT_EQ(driver.calls, Calls{"Open COM1:"});
  EXPECT_TRUE(reported.failures.empty());
}

TEST_F(CommPortTest, OpenClosesTheDeviceItHoldsFirst) {
  ASSERT_TRUE(port.Open("COM1"));
  driver.devices = {"COM1"};
  EXPECT_TRUE(port.Open("COM1")) << "re-opening the held port succeeds";
  EXPECT_FALSE(port.Open("COM2"));
  EXPECT_FALSE(driver.DeviceOpen()) << "the earlier device was closed by the failed open";
  EXPECT_EQ(driver.calls, (Calls{"Open COM1", "Close", "Open COM1", "Close", "Open COM2"}));
  EXPECT_TRUE(port.Reopen()) << "a failed open keeps the port that opened last";
  EXPECT_EQ(driver.calls.back(), "Open COM1");
}

TEST_F(CommPortTest, SetLineChangesFourSettings) {
  ASSERT_TRUE(port.Open("COM1"));
  EXPECT_TRUE(reported(port.SetLine(57600, 8, "2", "0")));
  EXPECT_EQ(driver.CallsSince(1), (Calls{"GetLineState", "SetLineState 57600 8 0 2"}));
  EXPECT_TRUE(reported(port.SetLine(9600, 0x107, "1,5", "Even")));
  EXPECT_EQ(driver.calls.back(), "SetLineState 9600 7 2 1") << "byte size keeps its low 8 bits";
  EXPECT_TRUE(reported.failures.empty());
}

// What a call returned: its byte count (1 or 0 for a call that moves none) and the
// messages of the failure it carries.
struct Acted {
  // Both constructors are left implicit so that a lambda returning a PortResult or a Transfer can
  // be stored in a std::function that returns Acted.
  Acted(const serial::PortResult& r) : result(r ? 1 : 0), messages(Messages(r.failure)) {}
  Acted(const serial::Transfer& t) : result(t.count), messages(Messages(t.failure)) {}
  static std::vector<std::string> Messages(const std::optional<serial::PortFailure>& failure) {
    if (!failure) return {};
    return {failure->message};
  }
  std::int64_t result;
  std::vector<std::string> messages;
};

TEST_F(CommPortTest, FailureTable) {
  struct Case {
    const char* what;
    std::function<void(FakeSerialDriver&, TCommPort&)> arrange;
    std::function<Acted(TCommPort&)> act;
    std::int64_t result;
    std::vector<std::string> messages;
  };
  std::uint8_t buffer[8];
  const auto closedAfterUse = [](FakeSerialDriver&, TCommPort& p) {
    OpenService(p, "COM3");
    p.Close();
  };
  const Case cases[] = {
      {"SetLine on a closed port", [](auto&, auto&) {},
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {"Error reading DCB"}},
      {"SetLine when the settings cannot be read",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("GetLineState"); },
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {"Error reading DCB"}},
      {"SetLine refused", [](FakeSerialDriver& d, TCommPort& p) {
         p.Open("COM1");
         d.refusedBaudRates = {57600};
       },
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {}},
      {"SetTimeouts on a closed port", [](auto&, auto&) {},
       [](TCommPort& p) { return p.SetTimeouts({0, 0, 100, 0, 0}); }, 0,
       {"Error setting COM timeouts"}},
      {"SetTimeouts refused",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("SetTimeouts"); },
       [](TCommPort& p) { return p.SetTimeouts({0, 0, 100, 0, 0}); }, 0,
       {"Error setting COM timeouts"}},
      {"Write on a port never opened", [](auto&, auto&) {},
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0,
       {"Error sending commands to COM Port"}},
      {"Write on a port closed after use", closedAfterUse,
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0,
       {"Error sending commands to COM Port"}},
      {"Write fails",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Write"); },
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0, {"Error sending commands to COM Port"}},
      {"Read on a closed port", closedAfterUse,
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 0, {"can't read from COM Port"}},
      {"Read fails", [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Read"); },
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 0, {"can't read from COM Port"}},
      {"Read ended by a time-out", [](FakeSerialDriver& d, TCommPort& p) {
         p.Open("COM1");
         d.received = {0xA0};
       },
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 1, {}},
      {"Reopen, the device gone", [closedAfterUse](FakeSerialDriver& d, TCommPort& p) {
         closedAfterUse(d, p);
         d.devices = {"COM1"};
       },
       [](TCommPort& p) { return p.Reopen(); }, 0, {"Error opening the port: COM3. Port already in use?"}},
  };
  for (const auto& c : cases) {
    FakeSerialDriver fake;
    TCommPort subject(fake);
    c.arrange(fake, subject);
    const Acted acted = c.act(subject);
    EXPECT_EQ(acted.result, c.result) << c.what;
    EXPECT_EQ(acted.messages, c.messages) << c.what;
  }
}

// A closed port stays closed until its caller opens it again: nothing of a send or a read
// reaches a device.
TEST_F(CommPortTest, AClosedPortOpensNothingByItself) {
  OpenServiceLine();
  port.Close();
  const auto mark = driver.calls.size();
  std::uint8_t buffer[2];
  EXPECT_TRUE(reported(port.Send(std::span(kProbe, 1))).failure);
  EXPECT_TRUE(reported(port.Receive(buffer)).failure);
  EXPECT_EQ(driver.CallsSince(mark), Calls{});
  EXPECT_FALSE(driver.DeviceOpen());
  ASSERT_EQ(reported.failures.size(), 2u);
  EXPECT_EQ(reported.failures[0].kind, serial::FailureKind::Gone) << "no device is a port gone";
}

TEST_F(CommPortTest, WritePurgesReceiveThenTransmitThenWrites) {
  OpenServiceLine();
  driver.received = {0xAA, 0xBB};  // a stale reply
  const auto mark = driver.calls.size();
  EXPECT_EQ(port.Send(std::span(kProbe, 1)).count, 1);
  EXPECT_EQ(driver.CallsSince(mark), (Calls{"PurgeReceive", "PurgeTransmit", "Write 55"}));
  std::uint8_t buffer[2] = {};
  EXPECT_EQ(port.Receive(buffer).count, 0) << "the stale reply was dropped";
}

// Reopen opens the port last opened with the line and time-outs last applied to it, and
// only what was applied since that open.
TEST_F(CommPortTest, WhatAReopenCalls) {
  const Calls lineCOM1{"GetLineState", "SetLineState 57600 8 0 2"};
  const Calls timeoutsCOM1{"SetTimeouts 100 100 500 100 100"};
  const struct {
    const char* what;
    std::function<void(FakeSerialDriver&, TCommPort&)> arrange;
    bool reopened;
    Calls calls;  // of the re-open
  } cases[] = {
      {"never opened", [](auto&, auto&) {}, false, {}},
      {"closed after the service line",
       [](FakeSerialDriver&, TCommPort& p) {
         OpenService(p, "COM1: Serial0");
         p.Close();
       },
       true, Concat(Concat({"Open COM1:"}, lineCOM1), timeoutsCOM1)},
      {"still open: closed first",
       [](FakeSerialDriver&, TCommPort& p) { OpenService(p, "COM1"); },
       true, Concat(Concat({"Close", "Open COM1"}, lineCOM1), timeoutsCOM1)},
      {"opened anew, nothing applied since",
       [](FakeSerialDriver&, TCommPort& p) {
         OpenService(p, "COM1");
         ASSERT_TRUE(p.Open("COM4"));
         p.Close();
       },
       true, {"Open COM4"}},
      {"a refused line and time-outs are not kept",
       [](FakeSerialDriver& d, TCommPort& p) {
         OpenService(p, "COM1");
         d.refusedBaudRates = {31250};
         EXPECT_FALSE(p.SetLine(31250, 7, "1", "E"));
         d.FailCall("SetTimeouts", 2, 1);
         EXPECT_FALSE(p.SetTimeouts({1, 2, 3, 4, 5}));
         p.Close();
       },
       true, Concat(Concat({"Open COM1"}, lineCOM1), timeoutsCOM1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialDriver fake;
    TCommPort subject(fake);
    c.arrange(fake, subject);
    const auto mark = fake.calls.size();
    EXPECT_EQ(static_cast<bool>(subject.Reopen()), c.reopened);
    EXPECT_EQ(fake.CallsSince(mark), c.calls);
    EXPECT_EQ(fake.DeviceOpen(), c.reopened);
  }
}

// A re-open whose line is refused leaves the device open: the next write goes out at once.
TEST_F(CommPortTest, AReopenWithARefusedLineKeepsTheDevice) {
  OpenServiceLine();
  port.Close();
  driver.refusedBaudRates = {57600};
  const serial::PortResult reopened = port.Reopen();
  EXPECT_FALSE(reopened);
  EXPECT_FALSE(reopened.failure) << "a refused line shows nothing";
  EXPECT_TRUE(driver.DeviceOpen());
  const auto mark = driver.calls.size();
  EXPECT_EQ(port.Send(std::span(kProbe, 1)).count, 1);
  EXPECT_EQ(driver.CallsSince(mark), (Calls{"PurgeReceive", "PurgeTransmit", "Write 55"}));
}

TEST_F(CommPortTest, CloseIsHarmlessWhenClosed) {
  port.Close();
  OpenServiceLine();
  port.Close();
  port.Close();
  EXPECT_EQ(driver.CallCount("Close"), 1);
}

TEST_F(CommPortTest, DestroyingThePortClosesItsDevice) {
  {
    // Uses the fixture's driver, which outlives the inner scope and can be asked afterwards
    // whether the device was closed.
    TCommPort scoped(driver);
    ASSERT_TRUE(scoped.Open("COM2"));
    EXPECT_TRUE(driver.DeviceOpen());
  }
  EXPECT_FALSE(driver.DeviceOpen());
}

// Send and Receive tell a dead port from a quiet phone in their result.
TEST_F(CommPortTest, TransfersTellADeadPortFromATimeout) {
  const struct {
    const char* what;
    std::function<void(FakeSerialDriver&, TCommPort&)> arrange;
    bool send;  // else a read of two bytes
    std::int32_t count;
    bool failed;
  } cases[] = {
      {"a read that a time-out ended with nothing", [](auto&, TCommPort& p) { p.Open("COM1"); },
       false, 0, false},
      {"a read that a time-out ended with one byte",
       [](FakeSerialDriver& d, TCommPort& p) {
         p.Open("COM1");
         d.received = {0xA0};
       },
       false, 1, false},
      {"a failed read", [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Read"); },
       false, 0, true},
      {"a read with no device", [](auto&, auto&) {}, false, 0, true},
      {"a write", [](auto&, TCommPort& p) { p.Open("COM1"); }, true, 1, false},
      {"a failed write",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Write"); }, true, 0, true},
      {"a write with no device", [](auto&, auto&) {}, true, 0, true},
  };
  for (const auto& c : cases) {
    FakeSerialDriver fake;
    TCommPort subject(fake);
    c.arrange(fake, subject);
    std::uint8_t buffer[2] = {};
    const serial::Transfer got =
        c.send ? subject.Send(std::span(kProbe, 1)) : subject.Receive(buffer);
    EXPECT_EQ(got.count, c.count) << c.what;
    EXPECT_EQ(got.failure.has_value(), c.failed) << c.what;
  }
}

// The look for a hang-up asks the device alone: no read, so an answer still to come stays
// for the exchange that waits for it.
TEST_F(CommPortTest, LineGoneAsksWithoutReading) {
  EXPECT_EQ(port.LineGone(), std::nullopt) << "no device: nothing to have gone";
  EXPECT_EQ(driver.calls, Calls{});
  OpenServiceLine();
  driver.received = {0xA0};
  auto mark = driver.calls.size();
  EXPECT_EQ(port.LineGone(), std::nullopt);
  EXPECT_EQ(driver.CallsSince(mark), Calls{"HungUp"});
  driver.hungUp = true;
  mark = driver.calls.size();
  const auto gone = port.LineGone();
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->call, serial::FailedCall::Write) << "told as the next frame's send would fail";
  EXPECT_EQ(gone->message, "Error sending commands to COM Port");
  EXPECT_EQ(gone->osReason, "hung up");
  EXPECT_EQ(driver.CallsSince(mark), Calls{"HungUp"});
  EXPECT_EQ(driver.received.size(), 1u) << "the byte waiting was not taken";
}
