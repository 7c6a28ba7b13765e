// SPDX-License-Identifier: GPL-3.0-or-later
// The real window, the real serial driver and a phone on a pseudo-terminal: whole
// sessions as a user has them, with real waits.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "RecordingSeat.h"
#include "WatchedDriver.h"
#include "FakeSerialDriver.h"
#include "FrameLines.h"
#include "VirtualPhone.h"
#include "qt/EventLoopPause.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "serial/PortList.h"

using namespace std::chrono_literals;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;
using Lines = std::vector<std::string>;

namespace {

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A start that never ends must fail the test, not hang the suite.
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the session did not end in time";
      if (form) form->Session().Cancel();
    });
    watchdog_.start(30000);
    ASSERT_TRUE(dir_.isValid());
    settingsPath_ = dir_.filePath("phone-contrast.INI").toStdString();
  }

  void TearDown() override {
    CloseWindow();
  }

  // Closes the window (storing its settings in this test's folder) and forgets the phone's
  // port; a table of cases closes one window per case with it and keeps the folder.
  void CloseWindow() {
    if (form) form->close();
    form.reset();
  }

  // The window as the program creates it, with the phone as the one detected port.
  void Open(PhoneConfig config) {
    phone = std::make_unique<VirtualPhone>(std::move(config));
    const std::string entry = phone->DevicePath() + ": virtual phone";
    form = std::make_unique<TForm1>(FormParts{
        .driver = &watched,
        .host = app::Host{[entry] { return std::vector<std::string>{entry}; }, {settingsPath_}}});
    form->ShowNoticesIn(&boxes);
    form->FormCreate();
    form->cmbCOMPort->setCurrentIndex(0);
    form->show();
  }

  // Presses "start service mode"; returns when the start has ended.
  void Start() { form->cmdStartBoot->click(); }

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

  // Lets the window's event loop run until the condition holds on the phone.
  bool RunUntil(std::function<bool(const PhoneRecord&)> condition,
                int timeoutMs = static_cast<int>(vphone::kWaitLimit.count())) {
    return QTest::qWaitFor([&] { return condition(phone->Snapshot()); }, timeoutMs);
  }

  // The phone's record once the window has run a while longer, for checks that nothing
  // (more) came down the line.
  PhoneRecord RecordAfterQuiet() const {
    QTest::qWait(static_cast<int>(vphone::kQuietTime.count()));
    return phone->Snapshot();
  }

  // The device is free again, for anyone.
  bool DeviceReleased() const {
    FakeSerialDriver unused;
    TCommPort other;
    return static_cast<bool>(other.Open(phone->DevicePath()));
  }

  const std::string& SettingsPath() const { return settingsPath_; }

  QString SettingsText() const {
    QFile file(QString::fromStdString(settingsPath_));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll());
  }

  std::unique_ptr<VirtualPhone> phone;
  RecordingSeat boxes;  // outlives the window that shows its boxes here
  WatchedDriver watched;  // the platform's driver; outlives the window
  std::unique_ptr<TForm1> form;

 private:
  QTemporaryDir dir_;
  std::string settingsPath_;
  QTimer watchdog_;
};

// How often the bytes of a frame came down the line, whatever the phone made of them.
std::size_t TimesReceived(const PhoneRecord& record, const vphone::Bytes& frame) {
  const vphone::Bytes all = record.AllReceived();
  std::size_t count = 0;
  for (auto it = all.begin(); (it = std::search(it, all.end(), frame.begin(), frame.end())) != all.end(); ++it)
    ++count;
  return count;
}

PhoneConfig Phone(const std::string& model, protocol::Byte contrast) {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes(model);
  config.storedBlock = {contrast, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  config.leadingZeros = 2;
  return config;
}

vphone::Bytes Hex(std::initializer_list<int> bytes) { return vphone::Bytes(bytes.begin(), bytes.end()); }

const vphone::Bytes kExitFrame(protocol::ExitServiceFrame.begin(), protocol::ExitServiceFrame.end());

}  // namespace

TEST_F(EndToEndTest, WholeSessions) {
  struct Case {
    const char* model;
    protocol::Byte stored;
    int maximum;
    int moved;
    protocol::Byte check;  // of the saved block
  };
  // 8E ^ 11 ^ 22 ^ ... ^ 99 = 9F, then the contrast byte.
  for (const Case& c : {Case{"S45i", 0x2A, 63, 0x30, 0xAF}, Case{"S55", 0x5A, 127, 0x70, 0xEF}}) {
    SCOPED_TRACE(c.model);
    Open(Phone(c.model, c.stored));
    Start();
    ASSERT_TRUE(form->Session().Reading().serviceModeActive);
    EXPECT_EQ(form->lblStatus->text(), QString("Servicemode ready (%1)").arg(c.model));
    EXPECT_EQ(form->selContrast->maximum(), c.maximum);
    EXPECT_EQ(form->selContrast->value(), c.stored);

    PhoneRecord record = phone->Snapshot();
    EXPECT_EQ(record.probes, 3);
    ASSERT_EQ(record.bootBlocks.size(), 1u);
    EXPECT_EQ(record.bootBlocks[0], BytesOfHex(kBootBlockHex));
    EXPECT_EQ(record.FramesOf(FrameKind::PhoneInfo), std::vector<vphone::Bytes>{Hex({0x0E, 0x01, 0x0F, 0x07})});
    EXPECT_EQ(record.FramesOf(FrameKind::ReadBlock),
              std::vector<vphone::Bytes>{Hex({0x14, 0x08, 0x1C, 0x14, 0x8F, 0x13, 0x00, 0x00, 0x0A, 0x00, 0x82})});

    // The first tick sends the stored contrast, a change is sent once.
    ASSERT_TRUE(RunUntil([&](const PhoneRecord& r) { return r.liveContrast == c.stored; }));
    form->selContrast->setValue(c.moved);
    ASSERT_TRUE(RunUntil([&](const PhoneRecord& r) { return r.liveContrast == c.moved; }));
    QTest::qWait(400);
    EXPECT_EQ(phone->Snapshot().FramesOf(FrameKind::SetContrast),
              (std::vector<vphone::Bytes>{Hex({0x05, 0x02, 0x07, 0x10, c.stored}),
                                          Hex({0x05, 0x02, 0x07, 0x10, c.moved})}));

    form->cmdSave->click();
    // The save ends on a read that may time out on a loaded machine before the phone got to
    // the frame.
    ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::WriteBlock).empty(); }));
    record = phone->Snapshot();
    EXPECT_EQ(record.FramesOf(FrameKind::WritePrepare),
              std::vector<vphone::Bytes>{Hex({0x14, 0x07, 0x13, 0x11, 0x8F, 0x13, 0x0A, 0x00, 0x00, 0x87})});
    EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock),
              std::vector<vphone::Bytes>{Hex({0x14, 0x10, 0x04, 0x12, 0x8F, 0x13, 0x00, 0x00, c.moved, 0x11,
                                              0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, c.check})});
    EXPECT_EQ(record.storedBlock[0], c.moved) << "the phone stored the new contrast";

    form->cmdExitServicemode->click();
    ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); }));
    EXPECT_FALSE(watched.DeviceOpen());
    EXPECT_TRUE(DeviceReleased());
    EXPECT_EQ(form->lblStatus->text(), "");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
    CloseWindow();
  }
}

// A click on "cancel" reaches the session through the real event loop of the start's
// waits, and the device is let go; what the phone gets at each stage is the session's
// rule (SessionStagesTest).
TEST_F(EndToEndTest, CancelWhileWaitingForReady) {
  PhoneConfig config = Phone("S45i", 0x20);
  config.bootDelay = std::chrono::hours(1);  // the service mode never answers
  Open(config);
  When([](const PhoneRecord& r) { return TimesReceived(r, {0x02, 0x01, 0x03, 0x14}) >= 2; },
       [&] { form->cmdStop->click(); });
  Start();
  EXPECT_FALSE(form->Session().Reading().serviceModeActive);
  EXPECT_FALSE(watched.DeviceOpen());
  EXPECT_TRUE(DeviceReleased());
  EXPECT_TRUE(form->cmdStop->isHidden());
  EXPECT_EQ(form->lblStatus->text(), "");
  // Its service mode never answered: it cannot hear the exit frame, and the user is told.
  EXPECT_EQ(TimesReceived(RecordAfterQuiet(), {0x0E, 0x01, 0x0F, 0x04}), 0);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                               "the phone did not answer in time to be let go: it may still come "
                               "up in service mode. Switch the phone off"}));
}

TEST_F(EndToEndTest, NoBootAnswer) {
  PhoneConfig config = Phone("S45i", 0x20);
  config.bootAnswer = 0x5A;
  Open(config);
  Start();
  EXPECT_EQ(boxes.Texts(), Lines{"error starting servicemode"});
  EXPECT_FALSE(form->cmdStop->isHidden());
  EXPECT_FALSE(watched.DeviceOpen());
  EXPECT_TRUE(DeviceReleased());
  form->cmdStop->click();
  EXPECT_EQ(form->lblStatus->text(), "");
}

// The adapter goes while the slider rests: the system's hang-up is seen at the next tick,
// without waiting for the slider to move, and nothing more is sent: the exit frame
// cannot reach a phone whose cable is gone.
TEST_F(EndToEndTest, DeviceVanishingInServiceMode) {
  Open(Phone("S45i", 0x20));
  Start();
  ASSERT_TRUE(form->Session().Reading().serviceModeActive);
  ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return r.liveContrast == 0x20; }));
  phone->Vanish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); },
                              static_cast<int>(vphone::kWaitLimit.count())));
  QTest::qWait(300);  // a second box would have come by now
  EXPECT_EQ(boxes.Texts(), Lines{"Error sending commands to COM Port"}) << "one message";
  EXPECT_FALSE(form->Session().Reading().serviceModeActive);
  EXPECT_FALSE(watched.DeviceOpen());
  EXPECT_TRUE(form->cmdExitServicemode->isHidden());
  EXPECT_TRUE(form->cmdSave->isHidden());
  EXPECT_EQ(form->lblStatus->text(), "");
  EXPECT_EQ(TimesReceived(RecordAfterQuiet(), {0x0E, 0x01, 0x0F, 0x04}), 0);
  // Usable again: a new start reports the missing device and changes nothing.
  boxes.Clear();
  Start();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "COM Port Error");
  EXPECT_TRUE(form->cmdStop->isHidden());
}

// A close at any moment lets the phone go: a start ends at its next step with nothing
// sent, service mode is left with one exit frame, an exchange under way finishes first;
// then the settings are written and the window goes.
TEST_F(EndToEndTest, ClosingTheWindow) {
  const auto serviceMode = [this] {
    Start();
    ASSERT_TRUE(form->Session().Reading().serviceModeActive);
  };
  const struct {
    const char* what;
    PhoneConfig phone;
    std::function<void()> act;  // ends with the window asked to close
    std::size_t exitFrames;     // on the line, once all is quiet
    std::size_t blockWrites;
    std::vector<FrameKind> lastFrames;  // the phone's last frames, in order
  } cases[] = {
      // A phone that is off records no frames: the exit frame shows only in the bytes.
      {"during a boot", PhoneConfig{},
       [this] {
         When([](const PhoneRecord& r) { return r.probes >= 2; }, [&] { form->close(); });
         Start();
       },
       0, 0, {}},
      {"in service mode", Phone("S45i", 0x20),
       [&] {
         serviceMode();
         form->close();
       },
       1, 0, {FrameKind::ExitService}},
      // Closed while the save waits for its first reply: the save (its read-back included)
      // finishes, then the exit, and nothing between them.
      {"during an exchange", Phone("S45i", 0x20),
       [&] {
         serviceMode();
         When([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::WritePrepare).empty(); },
              [&] { form->close(); });
         form->cmdSave->click();
       },
       1, 1,
       {FrameKind::WritePrepare, FrameKind::WriteBlock, FrameKind::ReadBlock,
        FrameKind::ExitService}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.phone);
    c.act();
    if (c.exitFrames > 0) {
      // The exit frame gets no reply, so nothing has waited for the phone to read it.
      ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); }));
    }
    const PhoneRecord record = RecordAfterQuiet();
    EXPECT_EQ(TimesReceived(record, kExitFrame), c.exitFrames);
    EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock).size(), c.blockWrites);
    std::vector<FrameKind> kinds;
    for (const auto& f : record.frames) kinds.push_back(f.kind);
    ASSERT_GE(kinds.size(), c.lastFrames.size());
    EXPECT_EQ(std::vector<FrameKind>(kinds.end() - static_cast<std::ptrdiff_t>(c.lastFrames.size()), kinds.end()),
              c.lastFrames);
    EXPECT_FALSE(watched.DeviceOpen());
    EXPECT_TRUE(DeviceReleased());
    EXPECT_FALSE(form->Session().Reading().serviceModeActive);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(SettingsText().contains("COMPortNumber="));
    EXPECT_TRUE(SettingsText().contains("Autodetect=1"));
    CloseWindow();
    QFile::remove(QString::fromStdString(SettingsPath()));  // each case writes its own
  }
}

// A phone that keeps only what it promises: every reply byte the window may not judge is
// drawn anew (acknowledgements of any type or all 00, the model answer's header, the block
// answer's filler and check byte, runs of 00), on a clean line and on one that echoes
// what is sent. The whole session still works: the model's range, a save read back and
// reported saved, reset, exit.
TEST_F(EndToEndTest, WholeSessionsWithAPhoneThatVariesWhatItDoesNotPromise) {
  const struct {
    std::uint64_t seed;
    bool echo;
  } cases[] = {{21, false}, {22, false}, {23, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.echo ? ", echoing line" : ""));
    PhoneConfig config = Phone("S55", 0x5A);
    config.varySeed = c.seed;
    config.echo = c.echo;
    Open(config);
    Start();
    ASSERT_TRUE(form->Session().Reading().serviceModeActive) << form->lblStatus->text().toStdString();
    EXPECT_EQ(form->lblStatus->text(), "Servicemode ready (S55)");
    EXPECT_EQ(form->selContrast->maximum(), 127);
    EXPECT_EQ(form->selContrast->value(), 0x5A);

    form->selContrast->setValue(0x70);
    ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return r.liveContrast == 0x70; }));
    form->cmdSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->lblStatus->text().startsWith("saved"); },
                                static_cast<int>(vphone::kWaitLimit.count())))
        << form->lblStatus->text().toStdString();
    EXPECT_EQ(form->lblStatus->text(), "saved: the phone stores contrast 0x70");
    PhoneRecord record = phone->Snapshot();
    EXPECT_EQ(record.FramesOf(FrameKind::WritePrepare),
              std::vector<vphone::Bytes>{Hex({0x14, 0x07, 0x13, 0x11, 0x8F, 0x13, 0x0A, 0x00, 0x00, 0x87})});
    // 8E ^ 11 ^ 22 ^ ... ^ 99 = 9F, ^ 70 = EF.
    EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock),
              std::vector<vphone::Bytes>{Hex({0x14, 0x10, 0x04, 0x12, 0x8F, 0x13, 0x00, 0x00, 0x70, 0x11,
                                              0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xEF})});
    EXPECT_EQ(record.storedBlock[0], 0x70);

    // reset reads the stored value back onto the slider.
    form->selContrast->setValue(0x40);
    ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return r.liveContrast == 0x40; }));
    const std::size_t readsBefore = phone->Snapshot().FramesOf(FrameKind::ReadBlock).size();
    form->cmdReset->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->selContrast->value() == 0x70; },
                                static_cast<int>(vphone::kWaitLimit.count())));
    EXPECT_GT(phone->Snapshot().FramesOf(FrameKind::ReadBlock).size(), readsBefore);

    form->cmdExitServicemode->click();
    ASSERT_TRUE(RunUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); }));
    record = RecordAfterQuiet();
    EXPECT_EQ(record.frames.back().kind, FrameKind::ExitService) << "nothing after the exit frame";
    EXPECT_EQ(TimesReceived(record, kExitFrame), 1u);
    EXPECT_FALSE(watched.DeviceOpen());
    EXPECT_TRUE(DeviceReleased());
    EXPECT_EQ(form->lblStatus->text(), "");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
    CloseWindow();
  }
}
