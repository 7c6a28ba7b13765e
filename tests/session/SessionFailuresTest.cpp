// SPDX-License-Identifier: GPL-3.0-or-later
// What a host learns of a failed port from the reading (the first failure told since the
// start, where it came and on which port), and a port the system says has gone while an
// exchange is under way or after an exchange told of it already.
#include <gtest/gtest.h>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;

const serial::PortFailure kPulled{serial::FailedCall::Write, "Error sending commands to COM Port", "",
                                  "the adapter was pulled", serial::FailureKind::Gone, 0, ""};

TEST(SessionFailures, TheReadingKeepsTheFirstFailureToldWithItsStageAndPort) {
  struct Case {
    const char* what;
    const char* call;
    int from;
    const char* message;
    serial::FailedCall failed;
    session::Stage stage;
  };
  const Case cases[] = {
      {"the first probe's write", "Write", 1, "Error sending commands to COM Port", serial::FailedCall::Write,
       session::Stage::Probing},
      // the block read is the fourth exchange that reads (ping, ping, model, block)
      {"the block read", "Read", 0, "can't read from COM Port", serial::FailedCall::Read,
       session::Stage::ReadingBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionRig rig;
    rig.phone.probesBeforeOn = 0;
    if (c.from > 0) {
      rig.driver.FailCall(c.call, c.from);
    } else {
      rig.driver.onCall = [&](const std::string& name) {
        if (name == "Write" && rig.seat.state.status == "Servicemode ready (S45)")
          rig.driver.FailCall("Read", rig.driver.CallCount("Read") + 1);
      };
    }
    rig.phone.model = "S45";
    rig.Start();
    const auto failure = rig.session.Reading().failure;
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->port.message, c.message);
    EXPECT_EQ(failure->port.call, c.failed);
    EXPECT_EQ(session::StageName(failure->stage), std::string(session::StageName(c.stage)));
    EXPECT_EQ(failure->portText, "COM1");
    EXPECT_EQ(rig.session.Reading().firstNotice, std::optional<std::string>(c.message));
    EXPECT_EQ(rig.session.Reading().start, session::StartOutcome::PortFailed);
  }
}

// A dead adapter fails the block read and then the exit frame behind it: the reading names
// the read as the cause and the write, only logged, as what the port did last.
TEST(SessionFailures, TheLastFailureIsKeptBesideTheFirst) {
  SessionRig rig;
  rig.phone.probesBeforeOn = 0;
  rig.phone.model = "S45";
  bool armed = false;
  rig.driver.onCall = [&](const std::string& name) {
    if (name == "Write" && rig.seat.state.status == "Servicemode ready (S45)" && !armed) {
      armed = true;
      rig.driver.FailCall("Read", rig.driver.CallCount("Read") + 1);
      rig.driver.FailCall("Write", rig.driver.CallCount("Write") + 2);
    }
  };
  rig.Start();
  const auto reading = rig.session.Reading();
  ASSERT_TRUE(reading.failure.has_value());
  ASSERT_TRUE(reading.lastFailure.has_value());
  EXPECT_EQ(reading.failure->port.call, serial::FailedCall::Read);
  EXPECT_EQ(reading.lastFailure->port.call, serial::FailedCall::Write);
  EXPECT_EQ(reading.lastFailure->port.message, "Error sending commands to COM Port");
  EXPECT_EQ(rig.seat.Shown(), Lines{"can't read from COM Port"});
}

TEST(SessionFailures, ANewStartForgetsTheLastFailure) {
  SessionRig rig;
  rig.phone.probesBeforeOn = 0;
  rig.driver.FailCall("Write", 1, 1);
  rig.Start();
  ASSERT_TRUE(rig.session.Reading().failure.has_value());
  rig.Start();
  EXPECT_TRUE(rig.session.Reading().serviceModeActive);
  EXPECT_FALSE(rig.session.Reading().failure.has_value());
  EXPECT_FALSE(rig.session.Reading().lastFailure.has_value());
  EXPECT_FALSE(rig.session.Reading().firstNotice.has_value());
}

// The exchange under way reads its reply; then nothing more goes out and the window is
// in its start state, with one message.
TEST(SessionFailures, APortLostDuringAnExchangeEndsServiceModeWhenItLetsGo) {
  SessionRig rig;
  rig.Start();
  rig.seat.Clear();
  std::size_t mark = 0;
  rig.DuringAnExchange([&] {
    mark = rig.phone.received.size();
    rig.session.PortLost(kPulled);
    EXPECT_TRUE(rig.session.Reading().serviceModeActive) << "the exchange under way is finished first";
  });
  EXPECT_FALSE(rig.session.Reading().serviceModeActive);
  EXPECT_EQ(rig.seat.Shown(), Lines{"Error sending commands to COM Port"});
  EXPECT_EQ(rig.session.Reading().failure->port.kind, serial::FailureKind::Gone);
  EXPECT_EQ(session::Covering(rig.seat.state), session::LargeButton::StartServiceMode);
  EXPECT_TRUE(rig.seat.state.startReachable);
  EXPECT_FALSE(rig.driver.DeviceOpen());
  rig.session.SetContrast(9);
  rig.session.ContrastTick();
  rig.session.Close();
  EXPECT_EQ(rig.FramesSince(mark), Lines{}) << "nothing after the loss, the exit frame neither";
}

// The browser's read fails first, and its word that the port went comes after: the
// exchange told the loss, and the session ends without a second message.
TEST(SessionFailures, ALossAnExchangeToldAlreadyIsNotToldAgain) {
  SessionRig rig;
  rig.Start();
  rig.seat.Clear();
  rig.driver.FailCall("Write", rig.driver.CallCount("Write") + 1);
  rig.session.SetContrast(9);
  rig.session.ContrastTick();
  ASSERT_EQ(rig.seat.Shown(), Lines{"Error sending commands to COM Port"});
  // As the system tells it, it is the loss the exchange found (the fake's are of kind Io).
  serial::PortFailure lost = kPulled;
  lost.kind = rig.session.Reading().failure->port.kind;
  rig.session.PortLost(lost);
  EXPECT_EQ(rig.seat.Shown(), Lines{"Error sending commands to COM Port"});
  EXPECT_FALSE(rig.session.Reading().serviceModeActive);
  EXPECT_FALSE(rig.driver.DeviceOpen());
}

TEST(SessionFailures, APortLostWithNothingRunningChangesNothing) {
  SessionRig rig;
  rig.session.PortLost(kPulled);
  EXPECT_EQ(rig.seat.Shown(), Lines{});
  EXPECT_EQ(rig.seat.state, session::WindowState{});
  rig.Start();
  EXPECT_TRUE(rig.session.Reading().serviceModeActive) << "a later start goes on as ever";
}

}  // namespace
