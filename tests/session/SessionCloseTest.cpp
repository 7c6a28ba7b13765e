// SPDX-License-Identifier: GPL-3.0-or-later
// The host closing: nothing queued runs after it, nothing follows the exit frame, and
// what has begun on the phone completes first.
#include <gtest/gtest.h>

#include <memory>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;

// A close that waits behind an exchange, then a click the window still took: the click
// comes after the close and is dropped; the port is not opened again.
TEST(SessionClose, AClickAfterADeferredCloseIsDropped) {
  SessionRig rig;
  rig.Start();
  std::size_t mark = 0;
  bool done = false;
  rig.DuringAnExchange([&] {
    mark = rig.phone.received.size();
    rig.session.Close([&] { done = true; });
    EXPECT_FALSE(done) << "the exchange under way reads its reply first";
    rig.session.Reset();
    rig.session.Save();
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(rig.FramesSince(mark), Lines{kExit});
  EXPECT_EQ(rig.driver.CallCount("Open"), 1);
  EXPECT_FALSE(rig.driver.DeviceOpen());
}

// Clicks made before the close are the user's: they run, then the close.
TEST(SessionClose, ClicksBeforeTheCloseRunFirst) {
  SessionRig rig;
  rig.Start();
  std::size_t mark = 0;
  rig.DuringAnExchange([&] {
    mark = rig.phone.received.size();
    rig.session.Save();
    rig.session.Close();
  });
  EXPECT_EQ(rig.FramesSince(mark),
            (Lines{kWritePrepare, "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                   kReadBlock, kExit}));
}

// A close that comes inside the save's own pause: the block still goes out whole, and is
// read back.
TEST(SessionClose, ASaveUnderWayCompletesBeforeTheClose) {
  SessionRig rig;
  rig.Start();
  const auto mark = rig.phone.received.size();
  bool done = false;
  rig.seat.onWait = [&] {
    rig.seat.onWait = nullptr;
    rig.session.Close([&] { done = true; });
  };
  rig.session.Save();
  EXPECT_TRUE(done);
  EXPECT_EQ(rig.FramesSince(mark),
            (Lines{kWritePrepare, "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                   kReadBlock, kExit}));
}

TEST(SessionClose, EveryCallerHearsTheCloseOnce) {
  SessionRig rig;
  int first = 0, second = 0;
  rig.session.Close([&] { ++first; });
  rig.session.Close([&] { ++second; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(rig.phone.received.empty()) << "idle: nothing to tell the phone";
}

// A host torn down without closing still lets the phone go.
TEST(SessionClose, DestroyedInServiceModeSendsTheExitFrame) {
  auto rig = std::make_unique<SessionRig>();
  rig->Start();
  ASSERT_TRUE(rig->session.Reading().serviceModeActive);
  FakeSerialDriver& driver = rig->driver;
  rig->session.~PhoneSession();
  EXPECT_EQ(driver.writes.back(), (FakeSerialDriver::Bytes{0x0E, 0x01, 0x0F, 0x04}));
  EXPECT_FALSE(driver.DeviceOpen());
  new (&rig->session) session::PhoneSession(rig->seat, rig->driver);
}

}  // namespace

namespace {

// The cable pulled in service mode, then a close (a signal, a logout): the failed exit
// frame is not shown, as nobody may be there to answer a box; the phone is let go once.
TEST(SessionClose, ADeadPortShowsNoBoxWhileClosing) {
  SessionRig rig;
  rig.Start();
  rig.driver.FailCall("Write", rig.driver.CallCount("Write") + 1);
  rig.session.SetContrast(0x30);
  rig.session.ContrastTick();
  ASSERT_EQ(rig.seat.Shown(), Lines{"Error sending commands to COM Port"}) << "before the close";
  const int writes = rig.driver.CallCount("Write");
  bool done = false;
  rig.session.Close([&] { done = true; });
  rig.session.Close();
  rig.session.EndNow();
  EXPECT_TRUE(done);
  EXPECT_EQ(rig.seat.boxes.size(), 1u) << "no box while closing";
  EXPECT_EQ(rig.driver.CallCount("Write"), writes + 1) << "one exit frame, tried once";
  EXPECT_FALSE(rig.driver.DeviceOpen());
}

// The system ends the program while the start still runs (Windows logoff): from the boot
// ROM's A5 on the phone is let go at once, and nothing goes out as the start unwinds.
TEST(SessionClose, EndingNowLetsThePhoneGoFromTheBootAnswerOn) {
  const struct {
    const char* stage;
    Lines frames;  // from the end on
  } cases[] = {
      {"waiting for power on...", {}},
      {"phone powered on, loading boot...", {}},
      // The phone cannot hear the exit frame before its service mode answers.
      {"boot loaded, reseting phone and wait for boot...", {}},
      {"Servicemode ready (geting mobile)", {kExit}},
      {"Servicemode ready (S45)", {kExit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    SessionRig rig;
    rig.phone.probesBeforeOn = 2;
    rig.phone.pingsBeforeReady = 2;
    std::size_t mark = 0;
    bool ended = false;
    rig.seat.onWait = [&] {
      if (ended || rig.seat.state.status != c.stage) return;
      ended = true;
      mark = rig.phone.received.size();
      rig.session.Close();
      rig.session.EndNow();
    };
    rig.Start();
    ASSERT_TRUE(ended) << "the stage was never reached";
    EXPECT_EQ(rig.FramesSince(mark), c.frames);
    EXPECT_FALSE(rig.driver.DeviceOpen());
    EXPECT_TRUE(rig.session.Reading().closed);
    EXPECT_FALSE(rig.session.Reading().exitOwed);
  }
}

// A close that came while a ping's read ran ends the wait for the service mode at the
// next look: two pings more give the phone the chance to hear the exit frame, and one that
// never answers gets none and is named.
TEST(SessionClose, ACloseSeenAfterAPingReadEndsTheWaitForTheServiceMode) {
  SessionRig rig;
  rig.phone.pingsBeforeReady = 1 << 30;
  std::size_t mark = 0;
  rig.seat.onDispatch = [&] {
    if (rig.session.Reading().stage != session::Stage::WaitingForService || rig.session.Reading().closeRequested)
      return;
    mark = rig.phone.received.size();
    rig.session.Close();
  };
  rig.Start();
  ASSERT_GT(mark, 0u);
  EXPECT_EQ(rig.FramesSince(mark), (Lines{kPing, kPing})) << "no exit frame into a booting phone";
  EXPECT_EQ(rig.seat.Texts(), Lines{});  // closing: told where a log goes, no box
  EXPECT_EQ(rig.session.Reading().start, session::StartOutcome::Closed);
  EXPECT_TRUE(rig.session.Reading().closed);
}

}  // namespace
