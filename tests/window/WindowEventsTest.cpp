// How the window's events reach their handlers: while an exchange holds the port, clicks
// that send wait for it, timer ticks are dropped, a second start cannot happen, and
// "cancel" still acts at once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <optional>
#include <stdexcept>
#include <utility>

#include "BoxRecorder.h"
#include "FakeSerialDriver.h"
#include "app/ServiceMode.h"
#include "app/TForm1.h"
#include "protocol/ExchangeGate.h"
#include "protocol/Pause.h"

namespace {

using protocol::ExchangeGate;
using protocol::PortGate;

class WindowEvents : public ::testing::Test {
 protected:
  WindowEvents() {
    CommPort.UseDriver(fake);
    CommPort.Configure("COM9", 57600, 8, "2", "0", 0, 0, 0, 0, 0);
    previousWait_ = protocol::SetWaitHook([](protocol::Clock::time_point) {});
    form.show();
  }
  ~WindowEvents() override {
    CommPort.Close();
    protocol::SetWaitHook(previousWait_);
  }

  void Tick() { QMetaObject::invokeMethod(form.SetContrastTimer, "timeout"); }

  FakeSerialDriver fake;
  BoxRecorder boxes;
  TForm1 form;

 private:
  protocol::WaitHook previousWait_;
};

TEST_F(WindowEvents, SliderChangeUpdatesTheValueLabel) {
  form.selContrast->setValue(0x2A);
  EXPECT_EQ(form.lblContrast->text(), "contrast: 0x2A");
}

TEST_F(WindowEvents, TimerTickSendsWhenThePortIsFreeAndIsDroppedWhileItIsHeld) {
  form.selContrast->setEnabled(true);
  form.selContrast->setValue(5);
  LastContrastSent = -1;
  {
    ExchangeGate::Hold exchange(PortGate());
    Tick();
    EXPECT_TRUE(fake.writes.empty());
  }
  EXPECT_TRUE(fake.writes.empty());  // not deferred: the next tick sends
  EXPECT_EQ(PortGate().Pending(), 0u);
  Tick();
  EXPECT_EQ(fake.writes.size(), 1u);
}

TEST_F(WindowEvents, ClicksDuringAnExchangeRunInOrderOnceItHasReadItsReply) {
  form.cmdExitServicemode->show();
  form.cmdReset->show();
  form.cmdSave->show();
  bool exitRanFirst = false;
  {
    ExchangeGate::Hold exchange(PortGate());
    form.cmdSave->click();
    form.cmdSave->click();
    form.cmdReset->click();
    form.cmdExitServicemode->click();
    PortGate().RunWhenIdle([&] { exitRanFirst = form.cmdExitServicemode->isHidden(); });
    EXPECT_EQ(PortGate().Pending(), 5u);  // none lost, none run yet
    EXPECT_FALSE(form.cmdExitServicemode->isHidden());
  }
  EXPECT_EQ(PortGate().Pending(), 0u);
  EXPECT_TRUE(exitRanFirst);
}

// "exit servicemode" hides "reset"; the reset clicked behind it would read from a port
// that is no longer the phone's.
TEST_F(WindowEvents, DeferredClickOnAButtonHiddenMeanwhileIsDropped) {
  form.cmdExitServicemode->show();
  form.cmdReset->show();
  {
    ExchangeGate::Hold exchange(PortGate());
    form.cmdExitServicemode->click();
    form.cmdReset->click();
  }
  EXPECT_TRUE(form.cmdReset->isHidden());
  EXPECT_EQ(PortGate().Pending(), 0u);
  EXPECT_TRUE(fake.calls.empty());
}

// A deferred click runs as the exchange lets go of the port, inside the end of that
// exchange: an error it raises must reach the user's error box there, not end the program.
TEST_F(WindowEvents, ErrorOfADeferredClickIsShownAndTheProgramGoesOn) {
  form.cmdSave->show();
  SettingsBufferValid = false;  // the save tells the user, through a box that fails
  bool thrown = false;
  ui::BoxHandler recorder;
  recorder = ui::SetBoxHandler([&](const ui::BoxRequest& box) {
    if (!std::exchange(thrown, true)) throw std::runtime_error("the box could not be shown");
    recorder(box);
  });
  {
    ExchangeGate::Hold exchange(PortGate());
    form.cmdSave->click();
  }
  ui::SetBoxHandler(recorder);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"the box could not be shown"});
  EXPECT_EQ(PortGate().Pending(), 0u);
  form.cmdSave->click();  // the next click is handled as usual
  EXPECT_EQ(boxes.Texts().back(), "display settings not read, nothing written");
}

TEST_F(WindowEvents, ClickWithThePortFreeRunsAtOnce) {
  form.cmdExitServicemode->show();
  form.cmdExitServicemode->click();
  EXPECT_TRUE(form.cmdExitServicemode->isHidden());
  EXPECT_EQ(PortGate().Pending(), 0u);
}

TEST_F(WindowEvents, CancelActsAtOnceEvenDuringAnExchange) {
  CancelRequested = false;
  form.cmdStop->show();
  ExchangeGate::Hold exchange(PortGate());
  form.cmdStop->click();
  EXPECT_TRUE(CancelRequested);
  EXPECT_TRUE(form.cmdStop->isHidden());
  EXPECT_EQ(PortGate().Pending(), 0u);
}

// The port the start tries to open does not exist, so a start that runs ends at once
// with one open attempt; a start that must not run attempts nothing.
TEST_F(WindowEvents, StartButtonStartsOnlyWhenReachable) {
  struct Case {
    const char* what;
    bool stopShown, exitShown, busy;
    int opens;
  };
  const Case cases[] = {
      {"idle", false, false, false, 1},
      {"covered by cancel", true, false, false, 0},
      {"covered by exit servicemode", false, true, false, 0},
      {"during an exchange", false, false, true, 0},
  };
  fake.devices = {"/dev/no-such-port"};
  form.cmbCOMPort->addItem("COM9");
  form.cmbCOMPort->setCurrentIndex(0);
  for (const Case& c : cases) {
    form.cmdStop->setVisible(c.stopShown);
    form.cmdExitServicemode->setVisible(c.exitShown);
    const int before = fake.CallCount("Open");
    {
      std::optional<ExchangeGate::Hold> exchange;
      if (c.busy) exchange.emplace(PortGate());
      form.cmdStartBoot->click();
    }
    EXPECT_EQ(fake.CallCount("Open") - before, c.opens) << c.what;
    EXPECT_EQ(PortGate().Pending(), 0u) << c.what;  // a refused start is not kept for later
  }
}

}  // namespace
