// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown against a temporary settings file and a scripted list of detected
// ports: what the window shows after FormCreate, and what a close stores.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RecordingSeat.h"
#include "FakeSerialDriver.h"
#include "ScriptedPhone.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "settings/SettingsFile.h"

namespace {

// Builds the real window on a fake serial driver and checks what it takes from the settings and
// the detected ports, and what it writes back. Each test scripts the fixture first, then makes a
// TForm1 from Host(), runs FormCreate where start-up matters, and acts through the controls.
// Detection reads the fixture's members at the moment it is called, so a test can change the ports
// while the window lives. ShowNoticesIn has to come before FormCreate where a message is expected,
// because FormCreate itself can report that nothing was detected.
const std::string kNotDetected = "Autodetection of the COM ports was NOT sucessfull and turned off";

class Startup : public ::testing::Test {
 protected:
  // The path is made from dir_, which works because members are built in the order of their
  // declaration and dir_ stands before path_.
  Startup() : path_(dir_.filePath("phone-contrast.INI").toStdString()) {}

  // The detected ports the test scripts, and the settings file in its folder.
  app::Host Host(std::string settingsPath = {}) {
    // Without an argument the window uses the fixture's own file; a test passes a path only to
    // make the writing fail.
    if (settingsPath.empty()) settingsPath = path_;
    // The lambda holds this and copies nothing, so later changes to detected and detectionError
    // take effect at the next detection. The form must not outlive the fixture.
    return {[this] {
              // Counted before the throw, so a detection that fails counts as well.
              ++detections;
              if (detectionError) throw std::runtime_error(*detectionError);
              return detected;
            },
            {settingsPath}};
  }

  // The file is opened without text mode, so the "\r\n" in the test's strings reaches the disk
  // unchanged on every platform.
  void WriteSettingsFile(const std::string& text) {
    QFile file(QString::fromStdString(path_));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  // A missing file gives the marker "(no file)", which a test can tell from a file that exists but
  // is empty.
  std::string SettingsFileText() const {
    QFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::ReadOnly)) return "(no file)";
    return file.readAll().toStdString();
  }
  static QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->itemText(i));
    return items;
  }

  // What the next detection returns; empty means that no port is found.
  std::vector<std::string> detected;
  // While this is set, detection throws it as a runtime_error and returns no ports.
  std::optional<std::string> detectionError;
  int detections = 0;
  FakeSerialDriver fake;
  RecordingSeat boxes;
  // Removes the folder and the settings file in it when the test ends, so no test sees the
  // settings of another.
  QTemporaryDir dir_;
  std::string path_;
};

// The list shown when detection is off or finds nothing. COMn stands at index n - 1, so COM12 is
// index 11.
QStringList Plain() {
  QStringList list;
  for (int n = 1; n <= 128; ++n) list.append("COM" + QString::number(n));
  return list;
}

// One start-up: the first fields are what the window finds, the others what it must show
// afterwards.
struct StartCase {
  const char* what;
  std::optional<std::string> settings;  // none: no file
  std::vector<std::string> detected;
  bool ticked;
  // True means that detection runs exactly once, false that it does not run at all.
  bool detectionAsked;
  QStringList items;  // empty: the plain list
  // An empty text stands for no match: the window must not put another port in place of the
  // remembered one.
  QString selected;
  std::vector<std::string> messages;
  // Given as x, y, while the file names Top first: Top=300 and Left=200 become {200, 300}.
  QPoint position;
};

TEST_F(Startup, FormCreateAppliesTheSettings) {
  const std::vector<StartCase> cases = {
      {"first start, detection finds COM1 and COM3", std::nullopt,
       {"COM1: Serial0", "COM3: Serial1"}, true, true,
       {"COM1: Serial0", "COM3: Serial1"}, "COM1: Serial0", {}, {100, 100}},
      {"first start, no detected name begins with COM1", std::nullopt,
       {"/dev/ttyUSB0: FT232R USB UART"}, true, true,
       {"/dev/ttyUSB0: FT232R USB UART"}, "", {}, {100, 100}},
      {"first start, detection finds nothing", std::nullopt, {}, true, true, {}, "COM1",
       {kNotDetected}, {100, 100}},
      {"detection off, COM12 and not COM120",
       "[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM12\r\n",
       {"COM1: Serial0"}, false, false, {}, "COM12", {}, {100, 100}},
      {"COM7 among COM1 and COM3", "[COM Port]\r\nCOMPortNumber=COM7\r\n",
       {"COM1: Serial0", "COM3: Serial1"}, true, true,
       {"COM1: Serial0", "COM3: Serial1"}, "", {}, {100, 100}},
      {"empty port name selects the first entry", "[COM Port]\r\nCOMPortNumber=\r\n",
       {"COM3: Serial1", "COM4: Serial2"}, true, true,
       {"COM3: Serial1", "COM4: Serial2"}, "COM3: Serial1", {}, {100, 100}},
      {"a device path finds its detected entry", "[COM Port]\r\nCOMPortNumber=/dev/ttyUSB0\r\n",
       {"/dev/ttyACM0: Modem", "/dev/ttyUSB0: FT232R USB UART"}, true, true,
       {"/dev/ttyACM0: Modem", "/dev/ttyUSB0: FT232R USB UART"},
       "/dev/ttyUSB0: FT232R USB UART", {}, {100, 100}},
      {"stored position on the screen", "[Application]\r\nTop=300\r\nLeft=200\r\n",
       {"COM1: Serial0"}, true, true, {"COM1: Serial0"}, "COM1: Serial0", {}, {200, 300}},
      {"partly off the screen, title bar on it, is kept", "[Application]\r\nTop=40\r\nLeft=-300\r\n",
       {"COM1: Serial0"}, true, true, {"COM1: Serial0"}, "COM1: Serial0", {}, {-300, 40}},
      {"title bar above the screen falls back", "[Application]\r\nTop=-40\r\nLeft=-300\r\n",
       {"COM1: Serial0"}, true, true, {"COM1: Serial0"}, "COM1: Serial0", {}, {100, 100}},
      {"on no screen falls back", "[Application]\r\nTop=5000\r\nLeft=5000\r\n",
       {"COM1: Serial0"}, true, true, {"COM1: Serial0"}, "COM1: Serial0", {}, {100, 100}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(path_));
    if (c.settings) WriteSettingsFile(*c.settings);
    detected = c.detected;
    detections = 0;
    boxes = RecordingSeat{};

    TForm1 form(fake, Host());
    form.ShowNoticesIn(&boxes);
    form.FormCreate();

    EXPECT_FALSE(form.Session().Reading().serviceModeActive);
    EXPECT_EQ(form.chkAutoDetect->isChecked(), c.ticked);
    EXPECT_EQ(detections, c.detectionAsked ? 1 : 0);
    EXPECT_EQ(Items(form.cmbCOMPort), c.items.isEmpty() ? Plain() : c.items);
    EXPECT_EQ(form.cmbCOMPort->currentText(), c.selected);
    EXPECT_EQ(boxes.Texts(), c.messages);
    EXPECT_EQ(boxes.besides, 0) << "the window waits for a start-up box";
    EXPECT_EQ(form.pos(), c.position);
  }
}

// A port is selected after start-up, yet the driver must not have been called even once: the port
// is left alone until the user starts something.
TEST_F(Startup, FormCreateOpensNothing) {
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  EXPECT_TRUE(fake.calls.empty());
}

// The handler hangs on the user's click and not on the change of state. click() acts as the user
// does, while setChecked() changes the mark without a click.
TEST_F(Startup, TheDetectionBoxRefillsTheListOnlyWhenTheUserClicksIt) {
  detected = {"COM3: Serial1", "COM4: Serial2"};
  WriteSettingsFile("[COM Port]\r\nCOMPortNumber=COM4\r\n");
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  ASSERT_EQ(form.cmbCOMPort->currentText(), "COM4: Serial2");

  form.chkAutoDetect->click();  // cleared by the user
  EXPECT_FALSE(form.chkAutoDetect->isChecked());
  EXPECT_EQ(Items(form.cmbCOMPort), Plain());
  EXPECT_EQ(form.cmbCOMPort->currentText(), "COM1");

  form.chkAutoDetect->click();  // ticked again: the remembered name is not consulted
  EXPECT_EQ(Items(form.cmbCOMPort), (QStringList{"COM3: Serial1", "COM4: Serial2"}));
  // COM4 is still the name in the settings file, but a refill by click takes the first entry,
  // COM3.
  EXPECT_EQ(form.cmbCOMPort->currentText(), "COM3: Serial1");
  // One detection came from FormCreate and one from ticking the box again; clearing it ran none.
  EXPECT_EQ(detections, 2);

  form.chkAutoDetect->setChecked(false);  // by code: no click, no refill
  EXPECT_EQ(detections, 2);
  EXPECT_EQ(form.cmbCOMPort->currentText(), "COM3: Serial1");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Startup, TickingTheBoxWithNothingDetectedTellsOnceAndKeepsItTicked) {
  WriteSettingsFile("[COMPort]\r\nAutodetect=0\r\n");
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  form.chkAutoDetect->click();
  EXPECT_TRUE(form.chkAutoDetect->isChecked());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotDetected});
  EXPECT_EQ(boxes.besides, 1) << "a start waiting beneath the click goes on while the box is up";
  EXPECT_EQ(Items(form.cmbCOMPort), Plain());
  EXPECT_EQ(form.cmbCOMPort->currentText(), "COM1");
}

// An error from the detection reaches the user through the application's error box, and
// the program goes on.
TEST_F(Startup, DetectionErrorOnAClickIsShownAndTheProgramGoesOn) {
  WriteSettingsFile("[COMPort]\r\nAutodetect=0\r\n");
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  detectionError = "registry value is no text";
  form.show();
  // A real mouse event goes through Qt's event delivery as a user's click does, where click()
  // would call the button directly.
  QTest::mouseClick(form.chkAutoDetect, Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"registry value is no text"});
  EXPECT_TRUE(form.isVisible());
  detectionError.reset();
  detected = {"COM2: Serial1"};
  // The failed click left the box ticked. The first click here clears it, and the second ticks it
  // and runs the detection that now works.
  form.chkAutoDetect->click();
  form.chkAutoDetect->click();
  EXPECT_EQ(form.cmbCOMPort->currentText(), "COM2: Serial1");
}

TEST_F(Startup, CloseStoresTheFourKeysInOrder) {
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();  // nothing detected: plain list, COM1, box stays ticked
  form.show();
  ASSERT_TRUE(form.close());
  // Closing also asks for a cancel, so that a start still running would come to its end.
  EXPECT_TRUE(form.Session().Reading().cancelRequested);
  const std::string text = SettingsFileText();
  const std::vector<std::string> lines = {"[Application]", "Top=100",      "Left=100",
                                          "[COMPort]",     "Autodetect=1", "[COM Port]",
                                          "COMPortNumber=COM1"};
  // Each search begins where the line before ended, so the lines must be present and also in this
  // order.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << text;
    at = found + line.size();
  }
}

TEST_F(Startup, CloseStoresThePortNameOfTheSelectedEntry) {
  struct Case {
    QStringList entries;
    int selected;
    std::string stored;
  };
  // The port name is the text before ": ", or the whole entry where there is no description, as in
  // "COM12". With index -1 nothing is selected and an empty name is stored, which the next start
  // takes as "select the first entry".
  const Case cases[] = {
      {{"COM3: Serial1"}, 0, "COMPortNumber=COM3\r\n"},
      {{"/dev/ttyUSB0: FT232R USB UART"}, 0, "COMPortNumber=/dev/ttyUSB0\r\n"},
      {{"COM12"}, 0, "COMPortNumber=COM12\r\n"},
      {{"COM12"}, -1, "COMPortNumber=\r\n"},
  };
  for (const Case& c : cases) {
    TForm1 form(fake, Host());
    form.ShowNoticesIn(&boxes);
    // FormCreate is left out, so the list holds just these entries and the stored name depends on
    // nothing else.
    form.cmbCOMPort->addItems(c.entries);
    form.cmbCOMPort->setCurrentIndex(c.selected);
    form.close();
    EXPECT_NE(SettingsFileText().find(c.stored), std::string::npos) << c.stored;
  }
}

TEST_F(Startup, ASecondStartRestoresWhatTheFirstStored) {
  {
    // The inner block destroys the first window before the second is made, as two runs of the
    // program would, so only the file can carry anything over.
    TForm1 first(fake, Host());
    first.ShowNoticesIn(&boxes);
    first.FormCreate();
    first.chkAutoDetect->click();  // off: the plain list
    // Index 11 of the plain list is COM12.
    first.cmbCOMPort->setCurrentIndex(11);
    first.move(150, 120);
    first.show();
    first.close();
  }
  boxes.Clear();
  detections = 0;
  TForm1 second(fake, Host());
  second.ShowNoticesIn(&boxes);
  second.FormCreate();
  EXPECT_EQ(second.pos(), QPoint(150, 120));
  EXPECT_FALSE(second.chkAutoDetect->isChecked());
  EXPECT_EQ(second.cmbCOMPort->currentText(), "COM12");
  // The stored Autodetect=0 must keep the second start from looking for ports at all.
  EXPECT_EQ(detections, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The exchange under way is a ping the phone's service mode does not answer yet; the closes
// come while its reply is read.
TEST_F(Startup, CloseDuringAnExchangeWaitsForItOnce) {
  ScriptedPhone phone;
  phone.pingsBeforeReady = 1 << 30;
  Connect(fake, phone);
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  form.show();
  bool closedDuring = false;
  fake.onCall = [&](const std::string& call) {
    if (phone.pings > 20 && !form.cmdStop->isHidden()) form.cmdStop->click();  // never hang
    if (call != "Read" || phone.pings == 0 || std::exchange(closedDuring, true)) return;
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(SettingsFileText(), "(no file)");
  };
  form.cmdStartBoot->click();  // returns when the start has ended
  fake.onCall = nullptr;
  ASSERT_TRUE(closedDuring);
  // The boot ROM took the block: two pings more give its service mode the chance to hear
  // the exit frame, then the close goes on without it.
  EXPECT_EQ(phone.pings, 3);
  EXPECT_FALSE(form.isVisible());
  EXPECT_NE(SettingsFileText().find("COMPortNumber=COM1"), std::string::npos);
}

TEST_F(Startup, ASettingsFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
  // A folder that is a file: no user, root included, can write there.
  QFile blocker(dir_.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Uses the plain file as if it were a folder, so the settings file cannot be created.
  const std::string unwritable = dir_.filePath("not-a-folder/phone-contrast.INI").toStdString();
  TForm1 form(fake, Host(unwritable));
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  form.show();
  // Drops the message about failed detection from FormCreate, so the only box left to count is the
  // one from the close.
  boxes.Clear();
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{settings::CannotWriteMessage(unwritable)});
}

}  // namespace

namespace {

// An adapter plugged in after start-up shows up when the list is opened; the chosen port
// stays chosen while it is there.
TEST_F(Startup, OpeningTheListReadsTheDetectedPortsAgain) {
  const QString builtIn = "/dev/ttyS0: 16550A";
  const QString adapter = "/dev/ttyUSB0: FT232R USB UART";
  detected = {builtIn.toStdString()};
  WriteSettingsFile("[COMPort]\r\nAutodetect=1\r\n[COM Port]\r\nCOMPortNumber=/dev/ttyS0\r\n");
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  form.show();
  ASSERT_EQ(form.cmbCOMPort->currentText(), builtIn);
  // Opening the list is what triggers the new detection; closing it at once leaves the next
  // opening free to trigger another.
  const auto open = [&] {
    form.cmbCOMPort->showPopup();
    form.cmbCOMPort->hidePopup();
  };

  // The adapter is put first on purpose: the chosen port moves from index 0 to 1, so keeping the
  // old index would select the wrong one.
  detected = {adapter.toStdString(), builtIn.toStdString()};
  open();
  EXPECT_EQ(Items(form.cmbCOMPort), (QStringList{adapter, builtIn}));
  EXPECT_EQ(form.cmbCOMPort->currentText(), builtIn) << "the chosen port stays chosen";

  // The choice is carried over by port name, /dev/ttyS0, since the whole text no longer matches.
  detected = {"/dev/ttyS0: 8250"};  // the same port, described anew
  open();
  EXPECT_EQ(form.cmbCOMPort->currentText(), "/dev/ttyS0: 8250");

  detected = {adapter.toStdString()};  // the chosen port is gone
  open();
  EXPECT_EQ(Items(form.cmbCOMPort), QStringList{adapter});
  // No other port is chosen in its place, so the user cannot end up on a device they did not pick.
  EXPECT_EQ(form.cmbCOMPort->currentIndex(), -1);

  detected = {};  // nothing found: the list stays, without a message
  boxes.Clear();
  open();
  EXPECT_EQ(Items(form.cmbCOMPort), QStringList{adapter});
  EXPECT_TRUE(boxes.boxes.empty());

  form.chkAutoDetect->click();  // detection off: the plain list, never read again
  detected = {builtIn.toStdString()};
  // Taken after the click, so that only a detection caused by opening the list would change the
  // count.
  const int before = detections;
  open();
  EXPECT_EQ(Items(form.cmbCOMPort), Plain());
  EXPECT_EQ(detections, before);
}

}  // namespace

namespace {

// The window shows and selects the device given for the run, beside what detection found.
TEST_F(Startup, ASessionPortIsOfferedAndSelected) {
  detected = {"COM1: Serial0"};
  TForm1 form(fake, Host());
  // Given before FormCreate, which fills the list and makes the selection.
  form.AddSessionPort("/dev/pts/5");
  form.FormCreate();
  EXPECT_EQ(Items(form.cmbCOMPort), (QStringList{"COM1: Serial0", "/dev/pts/5"}));
  // It wins over COM1, which a start without a settings file would otherwise select.
  EXPECT_EQ(form.cmbCOMPort->currentText(), "/dev/pts/5");
}

// The remembered port is not among the detected ones: nothing is selected, and a start
// asks for a port instead of trying to open one with no name.
TEST_F(Startup, AStartWithNoPortSelectedAsksForOneAndOpensNothing) {
  detected = {"/dev/ttyUSB0: FT232R USB UART"};
  TForm1 form(fake, Host());
  form.ShowNoticesIn(&boxes);
  form.FormCreate();
  form.show();
  ASSERT_EQ(form.cmbCOMPort->currentText(), "");
  boxes.Clear();
  form.cmdStartBoot->click();
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Choose a port first: no port is selected in the list."});
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_FALSE(form.cmdStartBoot->isHidden());
}

}  // namespace
