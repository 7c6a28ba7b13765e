// SPDX-License-Identifier: GPL-3.0-or-later
// What the README's "Try it without a phone" runs, in one go against one virtual-phone
// program with its defaults: info, set --save, then the window, started twice. Each finds
// the phone switched on again after the last let it go.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "CliProcess.h"
#include "RecordingSeat.h"
#include "VirtualPhoneProcess.h"
#include "WatchedDriver.h"
#include "qt/TForm1.h"

namespace {

using clitest::Ended;
using clitest::RunTool;
using testproc::VirtualPhoneProcess;

TEST(QuickStart, CommandsAndTheWindowOneAfterAnotherAgainstOnePhone) {
  VirtualPhoneProcess phone({});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();

  const Ended info = RunTool({"info", "--port", device});
  EXPECT_EQ(info.code, 0) << info.err;
  const Ended set = RunTool({"set", "0x30", "--save", "--port", device});
  EXPECT_EQ(set.code, 0) << set.err << phone.Errors();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  RecordingSeat boxes;
  WatchedDriver driver;
  const std::string entry = device + ": virtual phone";
  auto form = std::make_unique<TForm1>(FormParts{
      .driver = &driver,
      .host = app::Host{[entry] { return std::vector<std::string>{entry}; },
                        {dir.filePath("phone-contrast.INI").toStdString()}}});
  form->ShowNoticesIn(&boxes);
  form->FormCreate();
  form->cmbCOMPort->setCurrentIndex(0);
  form->show();
  // A phone that never comes back must fail the test, not hang the suite.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the phone did not come back in time";
    form->Session().Cancel();
  });
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    watchdog.start(30000);
    form->cmdStartBoot->click();  // returns once the start has ended
    watchdog.stop();
    ASSERT_TRUE(form->Session().Reading().serviceModeActive) << phone.Errors();
    EXPECT_EQ(form->lblStatus->text(), "Servicemode ready (S45i)");
    EXPECT_EQ(form->selContrast->value(), 0x30);  // as set --save stored it
    form->cmdExitServicemode->click();
    EXPECT_FALSE(driver.DeviceOpen());
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
  form->close();
  form.reset();

  ASSERT_TRUE(phone.WaitForError("virtual-phone: off, on again")) << phone.Errors();
  EXPECT_EQ(phone.End(), 0);
}

}  // namespace
