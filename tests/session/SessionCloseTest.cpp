// The host closing: nothing queued runs after it, nothing follows the exit frame, and
// what has begun on the phone completes first.
#include <gtest/gtest.h>

#include <memory>

#include "SessionRig.h"
#include "protocol/ExchangeGate.h"

namespace {

using Lines = std::vector<std::string>;
using protocol::ExchangeGate;

// A close that waits behind an exchange, then a click the window still took: the click
// comes after the close and is dropped; the port is not opened again.
TEST(SessionClose, AClickAfterADeferredCloseIsDropped) {
  SessionRig rig;
  rig.Start();
  const auto mark = rig.phone.received.size();
  bool done = false;
  {
    ExchangeGate::Hold exchange(rig.session.Gate());
    rig.session.FormClose([&] { done = true; });
    EXPECT_FALSE(done) << "the exchange under way reads its reply first";
    rig.session.cmdResetClick();
    rig.session.cmdSaveClick();
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(rig.FramesSince(mark), Lines{kExit});
  EXPECT_EQ(rig.driver.CallCount("Open"), 1);
  EXPECT_FALSE(rig.driver.DeviceOpen());
}

// Clicks made before the close are the user's: they run, then the close.
TEST(SessionClose, ClicksBeforeTheCloseRunFirst) {
  SessionRig rig;
  rig.Start();
  const auto mark = rig.phone.received.size();
  {
    ExchangeGate::Hold exchange(rig.session.Gate());
    rig.session.cmdSaveClick();
    rig.session.FormClose();
  }
  EXPECT_EQ(rig.FramesSince(mark),
            (Lines{kWritePrepare, "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                   kExit}));
}

// A close that comes inside the save's own pause: the block still goes out whole.
TEST(SessionClose, ASaveUnderWayCompletesBeforeTheClose) {
  SessionRig rig;
  rig.Start();
  const auto mark = rig.phone.received.size();
  bool done = false;
  rig.seat.onWait = [&] {
    rig.seat.onWait = nullptr;
    rig.session.FormClose([&] { done = true; });
  };
  rig.session.cmdSaveClick();
  EXPECT_TRUE(done);
  EXPECT_EQ(rig.FramesSince(mark),
            (Lines{kWritePrepare, "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                   kExit}));
}

TEST(SessionClose, EveryCallerHearsTheCloseOnce) {
  SessionRig rig;
  int first = 0, second = 0;
  rig.session.FormClose([&] { ++first; });
  rig.session.FormClose([&] { ++second; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(rig.phone.received.empty()) << "idle: nothing to tell the phone";
}

// A host torn down without closing still lets the phone go.
TEST(SessionClose, DestroyedInServiceModeSendsTheExitFrame) {
  auto rig = std::make_unique<SessionRig>();
  rig->Start();
  ASSERT_TRUE(rig->session.ServiceModeActive());
  FakeSerialDriver& driver = rig->driver;
  rig->session.~PhoneSession();
  EXPECT_EQ(driver.writes.back(), (FakeSerialDriver::Bytes{0x0E, 0x01, 0x0F, 0x04}));
  EXPECT_FALSE(driver.DeviceOpen());
  new (&rig->session) session::PhoneSession(rig->seat, rig->driver);
}

}  // namespace
