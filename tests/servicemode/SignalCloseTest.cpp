// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP to the window program close it as its close box does: the
// exit frame goes out if the phone is in service mode, and the settings are stored.
#include <algorithm>
#include <csignal>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "ServiceModeFixture.h"
#include "qt/SignalClose.h"
#include "qt/Startup.h"

namespace {

using Lines = std::vector<std::string>;

class SignalCloseTest : public ServiceModeTest {
 protected:
  void SetUp() override {
    ServiceModeTest::SetUp();
    settingsPath_ = SettingsPath();
  }
  // The signal arrives through the event loop; wait for the window to close.
  bool ClosedWithin(int ms) {
    QDeadlineTimer deadline(ms);
    while (form->isVisible() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !form->isVisible();
  }
  bool SettingsWritten() const { return QFileInfo::exists(QString::fromStdString(settingsPath_)); }

  std::string settingsPath_;
};

TEST_F(SignalCloseTest, InServiceModeTheExitFrameGoesOutAndTheSettingsAreStored) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Reset();
    QFile::remove(QString::fromStdString(settingsPath_));
    const SignalClose closeOnSignals(*form);
    Start();
    ASSERT_TRUE(Session().Reading().serviceModeActive);
    std::raise(signal);
    ASSERT_TRUE(ClosedWithin(10000));
    EXPECT_EQ(phone.received.back(), kExit);
    EXPECT_FALSE(driver.DeviceOpen());
    EXPECT_TRUE(SettingsWritten());
  }
}

TEST_F(SignalCloseTest, WhileProbingTheStartStopsWithoutAnExitFrame) {
  phone.probesBeforeOn = 1000;
  const SignalClose closeOnSignals(*form);
  DuringWait(3, [&] {
    std::raise(SIGTERM);
    QCoreApplication::processEvents();  // the window's loop runs inside the probe's wait
  });
  Start();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(phone.received.back(), kProbe);
  EXPECT_EQ(std::count(phone.received.begin(), phone.received.end(), kExit), 0);
  EXPECT_FALSE(driver.DeviceOpen());
  EXPECT_TRUE(SettingsWritten());
}

// The cable pulled in service mode: its box is up (a real one) when the signal comes. The
// box goes, the failed exit frame brings no second box, the settings are stored and the
// window closes.
TEST_F(SignalCloseTest, ABoxUpWhenTheSignalComesGoesAndNoNewOneHoldsTheEnd) {
  form->ShowNoticesIn(nullptr);  // the window's own Qt dialogs
  const SignalClose closeOnSignals(*form);
  Start();
  ASSERT_TRUE(Session().Reading().serviceModeActive);
  driver.FailCall("Write", driver.CallCount("Write") + 1);  // from now on: the cable is out

  QStringList shown;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->property("seen").toBool()) continue;
      box->setProperty("seen", true);
      shown.append(box->text());
      if (shown.size() == 1)
        std::raise(SIGTERM);
      else
        box->accept();  // a box that would hold the end: answered so the test ends
    }
  });
  watch.start();
  form->selContrast->setValue(form->selContrast->value() + 1);
  Tick();
  ASSERT_TRUE(ClosedWithin(10000));
  EXPECT_EQ(shown.join(" | ").toStdString(), "Error sending commands to COM Port");
  EXPECT_FALSE(driver.DeviceOpen());
  EXPECT_TRUE(SettingsWritten());
}

}  // namespace
