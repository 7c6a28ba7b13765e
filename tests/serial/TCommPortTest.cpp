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
  // An ASSERT in a helper returns from the helper only, so after a failure here the calling test
  // is marked failed but runs on.
  ASSERT_TRUE(port.Open(text));
  // The stop bits come before the parity: "2" means two stop bits and "0" no parity.
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts(100, 100, 500, 100, 100));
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

// The message quotes the text as passed, while the driver gets the cut name: "COM2: a:b" is
// reported whole but tried as "COM2:".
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
    // The log is shared by all rows; without clearing it, the count of one and the first failure
    // would be those of earlier rows.
    reported.Clear();
    EXPECT_FALSE(reported(port.Open(c.portText))) << c.portText;
    EXPECT_FALSE(port.IsOpen());
    // The device name follows the latest attempt even when it fails, unlike the port text, which
    // is still empty after the loop.
    EXPECT_EQ(port.DeviceName(), c.deviceName);
    ASSERT_EQ(reported.failures.size(), 1u);
    EXPECT_EQ(reported.failures[0].call, serial::FailedCall::Open);
    EXPECT_EQ(reported.failures[0].caption, "COM Port Error");
    EXPECT_EQ(reported.failures[0].message,
              std::string("Error opening the port: ") + c.portText + ". Port already in use?");
  }
  EXPECT_FALSE(port.IsConfigured()) << "a failed open of a new port leaves it new";
  EXPECT_EQ(port.PortText(), "");
}

TEST_F(CommPortTest, SuccessfulOpenStoresTheWholeTextAndHandsTheDeviceName) {
  EXPECT_TRUE(reported(port.Open("COM1: Serial0")));
  EXPECT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.IsConfigured());
  EXPECT_EQ(port.PortText(), "COM1: Serial0");
  // The driver gets the name with its colon and without the description after it.
  EXPECT_EQ(driver.calls, Calls{"Open COM1:"});
  EXPECT_TRUE(reported.failures.empty());
}

TEST_F(CommPortTest, OpenClosesTheDeviceItHoldsFirst) {
  ASSERT_TRUE(port.Open("COM1"));
  // Set after the first open: from here the driver knows COM1 alone, so the later open of COM2 has
  // to fail.
  driver.devices = {"COM1"};
  EXPECT_TRUE(port.Open("COM1")) << "re-opening the held port succeeds";
  EXPECT_FALSE(port.Open("COM2"));
  EXPECT_FALSE(port.IsOpen()) << "the earlier device was closed by the failed open";
  EXPECT_FALSE(driver.DeviceOpen());
  // Each new open is preceded by a close, even for the same name. The failed open of COM2
  // therefore costs the port the device it held.
  EXPECT_EQ(driver.calls, (Calls{"Open COM1", "Close", "Open COM1", "Close", "Open COM2"}));
  EXPECT_EQ(port.PortText(), "COM1") << "a failed open keeps the stored port text";
  EXPECT_TRUE(port.IsConfigured());
}

TEST_F(CommPortTest, SetLineChangesFourSettingsAndStoresTheTextsAsPassed) {
  ASSERT_TRUE(port.Open("COM1"));
  EXPECT_TRUE(reported(port.SetLine(57600, 8, "2", "0")));
  // CallsSince(1) skips the open. The current state is read before it is written, and the logged
  // numbers are baud rate, byte size, parity, stop bits, so parity and stop bits appear in the
  // reverse order of SetLine's arguments.
  EXPECT_EQ(driver.CallsSince(1), (Calls{"GetLineState", "SetLineState 57600 8 0 2"}));
  EXPECT_TRUE(reported(port.SetLine(9600, 0x107, "1,5", "Even")));
  // 0x107 is 263, and its low 8 bits are 7. The trailing "2 1" are even parity and one and a half
  // stop bits.
  EXPECT_EQ(driver.calls.back(), "SetLineState 9600 7 2 1") << "byte size keeps its low 8 bits";
  EXPECT_EQ(port.StopBitsText(), "1,5");
  EXPECT_EQ(port.ParityText(), "Even");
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

// Each row prepares a port, makes one call and states its count and messages. An empty message
// list beside a result of 0 is deliberate: some calls fail without a text for the user.
TEST_F(CommPortTest, FailureTable) {
  struct Case {
    const char* what;
    std::function<void(FakeSerialDriver&, TCommPort&)> arrange;
    std::function<Acted(TCommPort&)> act;
    std::int64_t result;
    std::vector<std::string> messages;
  };
  // Declared ahead of the table because the read lambdas capture it by reference and run later, in
  // the loop.
  std::uint8_t buffer[8];
  const Case cases[] = {
      {"SetLine on a closed port", [](auto&, auto&) {},
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {"Error reading DCB"}},
      {"SetLine when the settings cannot be read",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("GetLineState"); },
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {"Error reading DCB"}},
      {"SetLine refused", [](FakeSerialDriver& d, TCommPort& p) {
         // The port opens and its settings can be read, but the driver turns the rate down. That
         // gives 0 without a message, unlike the "Error reading DCB" of the rows above.
         p.Open("COM1");
         d.refusedBaudRates = {57600};
       },
       [](TCommPort& p) { return p.SetLine(57600, 8, "2", "0"); }, 0, {}},
      {"SetTimeouts on a closed port", [](auto&, auto&) {},
       [](TCommPort& p) { return p.SetTimeouts(0, 0, 100, 0, 0); }, 0,
       {"Error setting COM timeouts"}},
      {"SetTimeouts refused",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("SetTimeouts"); },
       [](TCommPort& p) { return p.SetTimeouts(0, 0, 100, 0, 0); }, 0,
       {"Error setting COM timeouts"}},
      {"Write never configured", [](auto&, auto&) {},
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0, {}},
      {"Write fails",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Write"); },
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0, {"Error sending commands to COM Port"}},
      {"Write, re-open fails",
       [](FakeSerialDriver& d, TCommPort& p) {
         // Configure stores the settings without opening anything. Send then tries COM3, which the
         // driver does not have, so the message is that of the open and not of the write.
         p.Configure("COM3", 19200, 8, "2", "0", 0, 0, 0, 0, 0);
         d.devices = {"COM1"};
       },
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0,
       {"Error opening the port: COM3. Port already in use?"}},
      {"Write, re-open refuses the line",
       [](FakeSerialDriver& d, TCommPort& p) {
         // Here COM3 opens but its line is refused, so nothing is sent and, as with SetLine
         // itself, no message is given.
         p.Configure("COM3", 57600, 8, "2", "0", 0, 0, 0, 0, 0);
         d.refusedBaudRates = {57600};
       },
       [](TCommPort& p) { return p.Send(std::span(kProbe, 1)); }, 0, {}},
      {"Read on a closed port", [](auto&, auto&) {},
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 0, {"can't read from COM Port"}},
      {"Read fails", [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Read"); },
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 0, {"can't read from COM Port"}},
      {"Read ended by a time-out", [](FakeSerialDriver& d, TCommPort& p) {
         // One byte arrives where two were asked for. A short read counts as a result of 1 and not
         // as a failure.
         p.Open("COM1");
         d.received = {0xA0};
       },
       [&buffer](TCommPort& p) { return p.Receive(std::span(buffer, 2)); }, 1, {}},
  };
  for (const auto& c : cases) {
    FakeSerialDriver fake;
    TCommPort subject(fake);
    c.arrange(fake, subject);
    // Only the result of this call is checked; whatever the calls in arrange returned is not
    // looked at.
    const Acted acted = c.act(subject);
    EXPECT_EQ(acted.result, c.result) << c.what;
    EXPECT_EQ(acted.messages, c.messages) << c.what;
  }
}

TEST_F(CommPortTest, FailedSetLineOrSetTimeoutsStoresNothing) {
  OpenServiceLine();
  driver.refusedBaudRates = {31250};
  EXPECT_FALSE(port.SetLine(31250, 7, "1", "E"));
  driver.FailCall("SetTimeouts");
  EXPECT_FALSE(port.SetTimeouts(1, 2, 3, 4, 5));
  // Still the values of OpenServiceLine: a setting is stored after the driver has accepted it, so
  // a later re-open does not use one that was refused.
  EXPECT_EQ(port.BaudRate(), 57600);
  EXPECT_EQ(port.ByteSize(), 8);
  EXPECT_EQ(port.StopBitsText(), "2");
  EXPECT_EQ(port.ParityText(), "0");
  EXPECT_EQ(port.StoredTimeouts(), (serial::Timeouts{100, 100, 500, 100, 100}));
}

TEST_F(CommPortTest, WritePurgesReceiveThenTransmitThenWrites) {
  OpenServiceLine();
  driver.received = {0xAA, 0xBB};  // a stale reply
  // Marks the end of the opening calls, so that the list below holds those of the write alone.
  const auto mark = driver.calls.size();
  EXPECT_EQ(port.Write(kProbe, 1), 1);
  // Both buffers are emptied before the byte goes out; purging after the write could throw away
  // the reply to it.
  EXPECT_EQ(driver.CallsSince(mark), (Calls{"PurgeReceive", "PurgeTransmit", "Write 55"}));
  std::uint8_t buffer[2] = {};
  EXPECT_EQ(port.Read(buffer, 2), 0) << "the stale reply was dropped";
}

// A write on a closed port opens it again with the settings last applied, or configured
// when none were; a write on a port never configured calls nothing.
TEST_F(CommPortTest, WhatAWriteCallsFirst) {
  // A re-open goes through open, line and time-outs in this order. The name keeps its colon
  // because the port text was "COM1: Serial0".
  const Calls reopenCOM1{"Open COM1:", "GetLineState", "SetLineState 57600 8 0 2",
                         "SetTimeouts 100 100 500 100 100"};
  const Calls reopenCOM4{"Open COM4", "GetLineState", "SetLineState 19200 8 0 2",
                         "SetTimeouts 0 0 0 0 0"};
  const Calls write{"PurgeReceive", "PurgeTransmit", "Write 55"};
  const struct {
    const char* what;
    std::function<void(FakeSerialDriver&, TCommPort&)> arrange;
    std::int32_t written;
    Calls calls;  // of the write
  } cases[] = {
      {"never configured", [](auto&, auto&) {}, 0, {}},
      {"closed after an open: the last applied settings",
       [](FakeSerialDriver&, TCommPort& p) {
         // These settings are replaced by those OpenService applies, so a re-open at 19200 baud
         // would show that the wrong set was kept.
         p.Configure("3", 19200, 8, "2", "0", 0, 0, 0, 0, 0);
         OpenService(p, "COM1: Serial0");
         p.Close();
         EXPECT_FALSE(p.IsOpen());
       },
       1, Concat(reopenCOM1, write)},
      {"configured, never opened: the configured settings",
       [](FakeSerialDriver&, TCommPort& p) { p.Configure("COM4", 19200, 8, "2", "0", 0, 0, 0, 0, 0); },
       1, Concat(reopenCOM4, write)},
      // A re-open whose line is refused leaves the device open: the next write goes out at once.
      {"re-opened with a refused line",
       [](FakeSerialDriver& d, TCommPort& p) {
         p.Configure("COM4", 57600, 8, "2", "0", 0, 0, 100, 0, 0);
         d.refusedBaudRates = {57600};
         // Reopen reports failure because of the line, yet the device stays open. The write that
         // follows therefore makes no open or line calls and returns 1.
         EXPECT_FALSE(p.Reopen());
         EXPECT_TRUE(p.IsOpen());
       },
       1, write},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialDriver fake;
    TCommPort subject(fake);
    reported.Clear();
    c.arrange(fake, subject);
    // Taken after arrange, so its opens and closes do not count as calls of the write.
    const auto mark = fake.calls.size();
    EXPECT_EQ(reported(subject.Send(std::span(kProbe, 1))).count, c.written);
    EXPECT_EQ(fake.CallsSince(mark), c.calls);
    // In these rows a byte goes out exactly when the port ends up open; the port never configured
    // stays closed.
    EXPECT_EQ(subject.IsOpen(), c.written > 0);
    EXPECT_TRUE(reported.failures.empty());
  }
}

// With no settings stored there is nothing to open, so Reopen fails before it reaches the driver.
TEST_F(CommPortTest, ReopenOfANewPortFails) {
  EXPECT_FALSE(port.Reopen());
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(CommPortTest, ReadDoesNotReopen) {
  port.Configure("COM4", 57600, 8, "2", "0", 0, 0, 100, 0, 0);
  std::uint8_t buffer[2];
  // Settings are stored, which would be enough for Send to open the port. Receive instead fails at
  // once, without calling the driver.
  EXPECT_EQ(reported(port.Receive(buffer)).count, 0);
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(reported.Messages(), Calls{"can't read from COM Port"});
}

TEST_F(CommPortTest, CloseIsHarmlessWhenClosedAndKeepsTheSettings) {
  port.Close();
  OpenServiceLine();
  port.Close();
  port.Close();
  // Of the three closes only the middle one finds a device open, and only that one reaches the
  // driver.
  EXPECT_EQ(driver.CallCount("Close"), 1);
  EXPECT_TRUE(port.IsConfigured());
  EXPECT_EQ(port.BaudRate(), 57600);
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
    // Gives the count and whether the port failed: {0, false} is a quiet line, {0, true} a dead
    // port. The count alone could not tell them apart.
    serial::Transfer result;
  } cases[] = {
      {"a read that a time-out ended with nothing", [](auto&, TCommPort& p) { p.Open("COM1"); },
       false, {0, false}},
      {"a read that a time-out ended with one byte",
       [](FakeSerialDriver& d, TCommPort& p) {
         p.Open("COM1");
         d.received = {0xA0};
       },
       false, {1, false}},
      {"a failed read", [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Read"); },
       false, {0, true}},
      {"a read with no device", [](auto&, auto&) {}, false, {0, true}},
      {"a write", [](auto&, TCommPort& p) { p.Open("COM1"); }, true, {1, false}},
      {"a failed write",
       [](FakeSerialDriver& d, TCommPort& p) { p.Open("COM1"); d.FailCall("Write"); }, true,
       {0, true}},
      {"a write whose re-open fails",
       [](FakeSerialDriver& d, TCommPort& p) {
         // The write itself is never reached: COM3 cannot be opened, and Send reports that as a
         // failed transfer too.
         p.Configure("COM3", 19200, 8, "2", "0", 0, 0, 0, 0, 0);
         d.devices = {"COM1"};
       },
       true, {0, true}},
  };
  for (const auto& c : cases) {
    FakeSerialDriver fake;
    TCommPort subject(fake);
    c.arrange(fake, subject);
    std::uint8_t buffer[2] = {};
    const serial::Transfer got =
        c.send ? subject.Send(std::span(kProbe, 1)) : subject.Receive(buffer);
    // The fields are compared one by one because the expected rows carry no failure object. Its
    // presence is checked on its own and must agree with the failed flag.
    EXPECT_EQ(got.count, c.result.count) << c.what;
    EXPECT_EQ(got.failed, c.result.failed) << c.what;
    EXPECT_EQ(got.failure.has_value(), c.result.failed) << c.what << ": a failure says why";
  }
}
