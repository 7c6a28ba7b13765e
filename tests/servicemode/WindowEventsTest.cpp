// How the window's events reach the session while it works: clicks that send wait for the
// exchange under way and run in order, ticks during one are dropped, a deferred click on a
// button hidden meanwhile is dropped, "cancel" acts at once, and a second start cannot
// happen while one runs or unwinds.
#include <QTest>
#include <stdexcept>
#include <utility>

#include "ServiceModeFixture.h"
#include "protocol/ExchangeGate.h"

using Lines = std::vector<std::string>;
using protocol::ExchangeGate;

TEST_F(ServiceModeTest, SliderChangeUpdatesTheValueLabel) {
  Start();
  form->selContrast->setValue(0x2A);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x2A");
  EXPECT_EQ(Session().State().sliderPosition, 0x2A);
}

TEST_F(ServiceModeTest, TimerTickDuringAnExchangeIsDroppedNotDeferred) {
  Start();
  Tick();  // the stored value
  form->selContrast->setValue(5);
  const auto mark = phone.received.size();
  {
    ExchangeGate::Hold exchange(Session().Gate());
    Tick();
  }
  EXPECT_TRUE(FramesSince(mark).empty()) << "the next tick sends the value of its moment";
  EXPECT_EQ(Session().Gate().Pending(), 0u);
  Tick();
  EXPECT_EQ(FramesSince(mark), Lines{"05 02 07 10 05"});
}

TEST_F(ServiceModeTest, ClicksDuringAnExchangeRunInOrderOnceItHasReadItsReply) {
  Start();
  Tick();
  const auto mark = phone.received.size();
  bool exitRanFirst = false;
  {
    ExchangeGate::Hold exchange(Session().Gate());
    form->cmdSave->click();
    form->cmdReset->click();
    form->cmdExitServicemode->click();
    Session().Gate().RunWhenIdle([&] { exitRanFirst = form->cmdExitServicemode->isHidden(); });
    EXPECT_EQ(Session().Gate().Pending(), 4u);  // none lost, none run yet
    EXPECT_TRUE(FramesSince(mark).empty());
  }
  EXPECT_EQ(FramesSince(mark), (Lines{kWritePrepare,
                                      "14 10 04 12 8F 13 00 00 2C 01 02 03 04 05 06 07 08 09 A3",
                                      kReadBlock, kExit}));
  EXPECT_TRUE(exitRanFirst);
}

// "exit servicemode" hides "reset"; the reset clicked behind it would re-open the port.
TEST_F(ServiceModeTest, DeferredClickOnAButtonHiddenMeanwhileIsDropped) {
  Start();
  const auto mark = phone.received.size();
  {
    ExchangeGate::Hold exchange(Session().Gate());
    form->cmdExitServicemode->click();
    form->cmdReset->click();
  }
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
  {
    ExchangeGate::Hold exchange(Session().Gate());
    form->cmdSave->click();
  }
  form->ShowNoticesIn(&boxes);
  ASSERT_EQ(failingOnce.Texts(), Lines{"the box could not be shown"});
  EXPECT_EQ(failingOnce.boxes[0].kind, session::NoticeKind::HandlerFailed);
  EXPECT_EQ(Session().Gate().Pending(), 0u);
  form->cmdSave->click();  // the next click is handled as usual
  EXPECT_EQ(boxes.Texts().back(), "display settings not read, nothing written");
}

TEST_F(ServiceModeTest, CancelActsAtOnceEvenDuringAnExchange) {
  phone.pingsBeforeReady = 1000;
  bool cancelledAtOnce = false;
  DuringWaitWithStatus("boot loaded, reseting phone and wait for boot...", [&] {
    ASSERT_TRUE(Session().Gate().Busy()) << "inside a ping's pause";
    form->cmdStop->click();
    cancelledAtOnce = Session().CancelRequested() && form->cmdStop->isHidden() &&
                      Session().Gate().Pending() == 0;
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
  ASSERT_TRUE(Session().ServiceModeActive());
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
