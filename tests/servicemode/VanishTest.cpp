// SPDX-License-Identifier: GPL-3.0-or-later
// The real window and serial driver with a phone on a pseudo-terminal that vanishes (the
// cable pulled, the adapter gone) at each stage of a session: no crash, no hang, only the
// port's messages, and an idle window that holds no port once the user has pressed what
// it shows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include "RecordingSeat.h"
#include "WatchedDriver.h"
#include "VirtualPhone.h"
#include "qt/EventLoopPause.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "serial/PortList.h"

using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::Stage;
using vphone::VirtualPhone;
using Lines = std::vector<std::string>;

namespace {

const Lines kPortMessages = {"Error sending commands to COM Port", "can't read from COM Port",
                             "Error setting COM timeouts", "Error reading DCB"};

// How often the bytes of a frame came down the line, whatever the phone made of them.
std::size_t TimesReceived(const PhoneRecord& record, const vphone::Bytes& frame) {
  const vphone::Bytes all = record.AllReceived();
  std::size_t count = 0;
  for (auto it = all.begin();
       (it = std::search(it, all.end(), frame.begin(), frame.end())) != all.end(); ++it)
    ++count;
  return count;
}

class VanishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A session that never ends must fail the test, not hang the suite.
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the session did not end in time";
      if (form) form->Session().Cancel();
    });
  }

  void TearDown() override { Close(); }

  // The window as the program creates it, with the phone as the one detected port.
  void Open(PhoneConfig config) {
    phone = std::make_unique<VirtualPhone>(std::move(config));
    const std::string entry = phone->DevicePath() + ": virtual phone";
    form = std::make_unique<TForm1>(FormParts{
        .driver = &watched,
        .host = app::Host{[entry] { return std::vector<std::string>{entry}; },
                          {dir_.filePath("phone-contrast.INI").toStdString()}}});
    form->ShowNoticesIn(&boxes);
    form->FormCreate();
    form->cmbCOMPort->setCurrentIndex(0);
    form->show();
    boxes.Clear();
    watchdog_.start(30000);
  }

  void Close() {
    watchdog_.stop();
    if (form) form->close();
    form.reset();
    phone.reset();
  }

  // Once the phone's record satisfies the condition, runs the action on the window's
  // thread (inside whatever wait the program is in).
  void When(std::function<bool(const PhoneRecord&)> condition, std::function<void()> action) {
    auto* timer = new QTimer(form.get());
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, condition, action] {
      if (!condition(phone->Snapshot())) return;
      timer->stop();
      timer->deleteLater();
      action();
    });
    timer->start(2);
  }

  std::unique_ptr<VirtualPhone> phone;
  RecordingSeat boxes;  // outlives the window that shows its boxes here
  WatchedDriver watched;  // the platform's driver; outlives the window
  std::unique_ptr<TForm1> form;

 private:
  QTemporaryDir dir_;
  QTimer watchdog_;
};

PhoneConfig SwitchedOnPhone() {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes("S45i");
  config.leadingZeros = 2;
  return config;
}

bool Vanished(const PhoneRecord& r) { return r.stage == Stage::Vanished; }

const int kWaitMs = static_cast<int>(vphone::kWaitLimit.count());

}  // namespace

TEST_F(VanishTest, TheDeviceVanishingAtEachStage) {
  const char* const kRead = "can't read from COM Port";
  struct Case {
    const char* stage;
    // Makes the phone vanish by itself at that stage (when it gets a frame, say).
    std::function<void(PhoneConfig&)> configure;
    // Or: the device is pulled once the phone's record shows this.
    std::function<bool(const PhoneRecord&)> pullWhen;
    // What the user does once the start has ended, before pressing what the window
    // shows ("cancel" or "exit servicemode").
    std::function<void()> then;
    bool served;             // the start reaches service mode all the same
    Stage phoneStage;        // where the phone was when it vanished
    const char* firstBox;    // the first message; null: any of the port's; "": none
  };
  const Case cases[] = {
      {"while probing", [](PhoneConfig& c) { c.switchOnAfterProbes.reset(); },
       [](const PhoneRecord& r) { return r.probes >= 2; }, {}, false, Stage::Off, kRead},
      // The boot ROM's answer may or may not be read before the device goes: the start
      // then ends at the missing answer or at the next call.
      {"after the boot block", [](PhoneConfig& c) { c.vanishAtStage = Stage::Booting; }, {}, {},
       false, Stage::Booting, nullptr},
      {"while waiting for ready", [](PhoneConfig& c) { c.bootDelay = std::chrono::hours(1); },
       [](const PhoneRecord& r) { return TimesReceived(r, {0x02, 0x01, 0x03, 0x14}) >= 1; }, {},
       false, Stage::Booting, kRead},
      // A port that fails while the phone is identified ends the start after one message.
      {"during identification", [](PhoneConfig& c) { c.vanishOnFrame = FrameKind::PhoneInfo; },
       {}, {}, false, Stage::ServiceMode, kRead},
      {"during the block read", [](PhoneConfig& c) { c.vanishOnFrame = FrameKind::ReadBlock; },
       {}, {}, false, Stage::ServiceMode, kRead},
      {"in live contrast", [](PhoneConfig& c) { c.vanishOnFrame = FrameKind::SetContrast; }, {},
       [this] { ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, kWaitMs)); },
       true, Stage::ServiceMode, kRead},
      {"during a save", [](PhoneConfig& c) { c.vanishOnFrame = FrameKind::WritePrepare; }, {},
       [this] { form->cmdSave->click(); }, true, Stage::ServiceMode, kRead},
      {"at exit", [](PhoneConfig& c) { c.vanishOnFrame = FrameKind::ExitService; }, {}, {}, true,
       Stage::ServiceMode, ""},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    PhoneConfig config = SwitchedOnPhone();
    c.configure(config);
    Open(config);
    if (c.pullWhen) When(c.pullWhen, [this] { phone->Vanish(); });

    form->cmdStartBoot->click();  // returns when the start has ended
    EXPECT_EQ(form->Session().Reading().serviceModeActive, c.served);
    if (c.then) c.then();
    // The user presses what the window shows.
    if (!form->cmdExitServicemode->isHidden()) form->cmdExitServicemode->click();
    if (!form->cmdStop->isHidden()) form->cmdStop->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return Vanished(phone->Snapshot()); }, kWaitMs))
        << "the phone never got as far as this stage";
    const auto stages = phone->Snapshot().stages;
    EXPECT_EQ(stages[stages.size() - 2].second, c.phoneStage);

    const Lines texts = boxes.Texts();
    std::cout << "vanished " << c.stage << ":";
    for (const auto& text : texts) std::cout << " [" << text << "]";
    std::cout << "\n";
    if (c.firstBox == nullptr || *c.firstBox) {
      ASSERT_FALSE(texts.empty());
      if (c.firstBox) {
        EXPECT_EQ(texts.front(), c.firstBox);
      }
      EXPECT_NE(std::find(kPortMessages.begin(), kPortMessages.end(), texts.front()),
                kPortMessages.end());
    } else {
      EXPECT_TRUE(texts.empty()) << texts.front();
    }
    for (const auto& text : texts) {
      // A boot ROM answer lost with the device is also a boot that failed.
      const bool bootFailed = text == "error starting servicemode" && c.phoneStage == Stage::Booting;
      EXPECT_TRUE(bootFailed || std::find(kPortMessages.begin(), kPortMessages.end(), text) !=
                                    kPortMessages.end())
          << text;
    }
    EXPECT_FALSE(form->Session().Reading().serviceModeActive);
    EXPECT_FALSE(watched.DeviceOpen());
    EXPECT_TRUE(form->StartBootReachable());
    EXPECT_EQ(form->lblStatus->text(), "");
    EXPECT_FALSE(form->selContrast->isEnabled());
    EXPECT_FALSE(form->SetContrastTimer->isActive());

    // Usable again: a new start reports the missing device and changes nothing.
    boxes.Clear();
    form->cmdStartBoot->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "COM Port Error");
    EXPECT_EQ(boxes.boxes[0].text, "Error opening the port: " + phone->DevicePath() +
                                       ": virtual phone. Port already in use?");
    EXPECT_TRUE(form->StartBootReachable());
    Close();
  }
}
