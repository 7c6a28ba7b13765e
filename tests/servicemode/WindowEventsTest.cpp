// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's events reach the session while it works: clicks that send wait for the
// exchange under way and run in order, ticks during one are dropped, a deferred click on a
// button hidden meanwhile is dropped, "cancel" acts at once, and a second start cannot
// happen while one runs or unwinds.
#include <QTest>
#include <stdexcept>
#include <utility>

#include "ServiceModeFixture.h"

using Lines = std::vector<std::string>;

TEST_F(ServiceModeTest, SliderChangeUpdatesTheValueLabel) {
  Start();
  form->selContrast->setValue(0x2A);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x2A");
  EXPECT_EQ(Session().State().sliderPosition, 0x2A);
}

// The exchanges under way below are the contrast timer's own: a tick that sends a new value
// and pauses for its reply, while the test acts as the user.
TEST_F(ServiceModeTest, TimerTickDuringAnExchangeIsDroppedNotDeferred) {
  Start();
  Tick();  // the stored value
  form->selContrast->setValue(4);
  std::size_t mark = 0;
  DuringWait(1, [&] {
    form->selContrast->setValue(5);
    mark = phone.received.size();
    Tick();
  });
  Tick();  // sends 4, and the tick inside its pause comes
  EXPECT_TRUE(FramesSince(mark).empty()) << "the next tick sends the value of its moment";
  Tick();
  EXPECT_EQ(FramesSince(mark), Lines{"05 02 07 10 05"});
}

TEST_F(ServiceModeTest, ClicksDuringAnExchangeRunInOrderOnceItHasReadItsReply) {
  Start();
  std::size_t mark = 0;
  DuringWait(1, [&] {
    mark = phone.received.size();
    form->cmdSave->click();
    form->cmdReset->click();
    form->cmdExitServicemode->click();
    EXPECT_TRUE(FramesSince(mark).empty()) << "none run yet";
  });
  Tick();  // the stored value goes out: the exchange under way
  // The save (read back to confirm), the reset's read, the exit.
  EXPECT_EQ(FramesSince(mark), (Lines{kWritePrepare,
                                      "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                                      kReadBlock, kReadBlock, kExit}));
  EXPECT_TRUE(form->cmdExitServicemode->isHidden());
}

// "exit servicemode" hides "reset"; the reset clicked behind it would re-open the port.
TEST_F(ServiceModeTest, DeferredClickOnAButtonHiddenMeanwhileIsDropped) {
  Start();
  std::size_t mark = 0;
  DuringWait(1, [&] {
    mark = phone.received.size();
    form->cmdExitServicemode->click();
    form->cmdReset->click();
  });
  Tick();  // the exchange under way
  EXPECT_EQ(FramesSince(mark), Lines{kExit});
  EXPECT_TRUE(form->cmdReset->isHidden());
  EXPECT_FALSE(driver.DeviceOpen());
}

// A deferred click runs as the exchange lets go of the port: an error it raises there is
// shown to the user, and the program goes on.
TEST_F(ServiceModeTest, ErrorOfADeferredClickIsShownAndTheProgramGoesOn) {
  phone.blockReplyLength = 10;  // the block never comes whole: "save" must tell the user
  Start();
  // The first box fails to come up; the error is then shown as a handler's.
  struct FailingOnce : RecordingSeat {
    bool thrown = false;
    void Show(const session::Notice& notice) override {
      if (!std::exchange(thrown, true)) throw std::runtime_error("the box could not be shown");
      RecordingSeat::Show(notice);
    }
  } failingOnce;
  form->ShowNoticesIn(&failingOnce);
  DuringWait(1, [&] { form->cmdSave->click(); });
  Tick();  // the exchange under way
  form->ShowNoticesIn(&boxes);
  ASSERT_EQ(failingOnce.Texts(), Lines{"the box could not be shown"});
  EXPECT_EQ(failingOnce.boxes[0].kind, session::NoticeKind::HandlerFailed);
  form->cmdSave->click();  // the next click is handled as usual
  EXPECT_EQ(boxes.Texts().back(), "display settings not read, nothing written");
}

TEST_F(ServiceModeTest, CancelActsAtOnceEvenDuringAnExchange) {
  phone.pingsBeforeReady = 1000;
  bool cancelledAtOnce = false;
  DuringWaitWithStatus("boot loaded, reseting phone and wait for boot...", [&] {
    ASSERT_TRUE(Session().Reading().busy) << "inside a ping's pause";
    form->cmdStop->click();
    cancelledAtOnce = Session().Reading().cancelRequested && form->cmdStop->isHidden();
  });
  Start();
  EXPECT_TRUE(cancelledAtOnce);
  EXPECT_FALSE(driver.DeviceOpen());
}

// Each case clicks "start service mode" inside a moment of a running start; only the
// first start opens the port.
TEST_F(ServiceModeTest, StartButtonCannotStartWhileAStartRunsOrUnwinds) {
  struct Case {
    const char* what;
    const char* status;  // the click comes in the first wait with this status
    bool cancelFirst;
  };
  const Case cases[] = {
      {"probing, covered by cancel", "waiting for power on...", false},
      {"boot pause, covered by cancel", "phone powered on, loading boot...", false},
      {"boot pause, after cancel: the start still unwinds", "phone powered on, loading boot...",
       true},
      {"identifying", "Servicemode ready (geting mobile)", false},
  };
  for (const Case& c : cases) {
    Reset();
    bool reachable = true;
    bool looksEnabled = true;
    DuringWaitWithStatus(c.status, [&] {
      if (c.cancelFirst) form->cmdStop->click();
      reachable = form->StartBootReachable() || form->cmdStartBoot->focusPolicy() != Qt::NoFocus;
      // Uncovered after a cancel, it must look as dead as it is: greyed.
      looksEnabled = form->cmdStartBoot->isEnabled();
      form->cmdStartBoot->click();
    });
    Start();
    EXPECT_FALSE(reachable) << c.what;
    EXPECT_FALSE(looksEnabled) << c.what;
    EXPECT_EQ(driver.CallCount("Open"), 1) << c.what;
    EXPECT_EQ(form->cmdStartBoot->isEnabled(), form->StartBootReachable()) << c.what;
  }
  Reset();
  Start();
  form->cmdStartBoot->click();  // covered by "exit servicemode"
  EXPECT_EQ(driver.CallCount("Open"), 1) << "in service mode";
  form->cmdExitServicemode->click();
  EXPECT_TRUE(form->StartBootReachable());
  EXPECT_TRUE(form->cmdStartBoot->isEnabled());
  EXPECT_NE(form->cmdStartBoot->focusPolicy(), Qt::NoFocus);
}

// A whole session by keyboard alone: start, move the contrast, save, exit.
TEST_F(ServiceModeTest, AWholeSessionByKeyboardAlone) {
  form->activateWindow();
  form->cmdStartBoot->setFocus();
  QTest::keyClick(form->cmdStartBoot, Qt::Key_Space);  // returns when the start has ended
  ASSERT_TRUE(Session().Reading().serviceModeActive);
  ASSERT_EQ(form->focusWidget(), form->cmdExitServicemode) << "the cover takes the focus";

  QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(form->focusWidget(), form->selContrast);
  QTest::keyClick(form->selContrast, Qt::Key_Right);   // 1 step
  QTest::keyClick(form->selContrast, Qt::Key_PageUp);  // 2 steps
  EXPECT_EQ(form->selContrast->value(), 0x2C + 3);
  Tick();
  EXPECT_EQ(phone.liveContrast, 0x2C + 3);

  QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
  QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(form->focusWidget(), form->cmdSave);
  QTest::keyClick(form->cmdSave, Qt::Key_Space);
  EXPECT_EQ(phone.block[0], 0x2C + 3);

  form->cmdExitServicemode->setFocus();
  QTest::keyClick(form->cmdExitServicemode, Qt::Key_Space);
  EXPECT_EQ(phone.received.back(), kExit);
}
