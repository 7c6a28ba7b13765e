// SPDX-License-Identifier: GPL-3.0-or-later
// The application core without a window: what start-up puts in the port list, what the
// detection box and the opening list do to it, and what a close stores where.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/AppCore.h"

namespace {

using app::PortListView;
using settings_test::GetBytes;
using settings_test::PutBytes;
using settings_test::TempFolder;
using Entries = std::vector<std::string>;

const std::string kNotDetected = "Autodetection of the COM ports was NOT sucessfull and turned off";

// Takes down the texts, and lets a test act while a box is up.
class MessageSeat : public session::Seat {
 public:
  void Show(const session::Notice& notice) override {
    messages.push_back(notice.text);
    if (duringMessage) duringMessage();
  }
  std::vector<std::string> messages;
  std::function<void()> duringMessage;  // what the user does while the box is up
};

Entries Plain() {
  Entries list;
  for (int n = 1; n <= 128; ++n) list.push_back("COM" + std::to_string(n));
  return list;
}

Entries Plus(Entries entries, const std::string& more) {
  entries.push_back(more);
  return entries;
}

class Core : public ::testing::Test {
 protected:
  Core() : path(folder.Path("phone-contrast.INI")) {}

  // A core on the settings file in the test's folder, detecting what `detected` holds.
  app::AppCore Make(settings::SettingsPlace place = {}) {
    if (place.path.empty()) place.path = path;
    return app::AppCore(
        [this] {
          ++detections;
          if (detectionError) throw std::runtime_error(*detectionError);
          return detected;
        },
        place, seat);
  }
  // A fresh core for one case of a table: nothing detected or said yet, detection to find
  // `found`, and the session's port (if any) added as a window adds it.
  app::AppCore ForCase(const Entries& found, const std::optional<std::string>& sessionPort) {
    detected = found;
    detections = 0;
    seat.messages.clear();
    app::AppCore core = Make();
    if (sessionPort) core.AddSessionPort(*sessionPort);
    return core;
  }
  std::string FileText(const std::string& file) const {
    return std::filesystem::exists(file) ? GetBytes(file) : "(no file)";
  }

  TempFolder folder;
  std::string path;
  Entries detected;
  std::optional<std::string> detectionError;
  int detections = 0;
  MessageSeat seat;
};

TEST_F(Core, StartFillsTheListAndSelectsTheRememberedPort) {
  const struct {
    const char* what;
    std::optional<std::string> settings;  // none: no file
    Entries detected;
    std::optional<std::string> sessionPort;
    bool ticked;
    int detections;
    Entries entries;
    int selected;
    Entries messages;
  } cases[] = {
      {"first start, detection finds COM1 and COM3", std::nullopt, {"COM1: Serial0", "COM3: Serial1"},
       std::nullopt, true, 1, {"COM1: Serial0", "COM3: Serial1"}, 0, {}},
      {"first start, no detected name begins with COM1", std::nullopt,
       {"/dev/ttyUSB0: FT232R USB UART"}, std::nullopt, true, 1,
       {"/dev/ttyUSB0: FT232R USB UART"}, -1, {}},
      {"first start, detection finds nothing", std::nullopt, {}, std::nullopt, true, 1, Plain(), 0,
       {kNotDetected}},
      {"detection off, COM12 and not COM120",
       "[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM12\r\n", {"COM1: Serial0"},
       std::nullopt, false, 0, Plain(), 11, {}},
      {"COM7 among COM1 and COM3", "[COM Port]\r\nCOMPortNumber=COM7\r\n",
       {"COM1: Serial0", "COM3: Serial1"}, std::nullopt, true, 1, {"COM1: Serial0", "COM3: Serial1"},
       -1, {}},
      {"empty port name selects the first entry", "[COM Port]\r\nCOMPortNumber=\r\n",
       {"COM3: Serial1", "COM4: Serial2"}, std::nullopt, true, 1, {"COM3: Serial1", "COM4: Serial2"},
       0, {}},
      {"a device path finds its detected entry", "[COM Port]\r\nCOMPortNumber=/dev/ttyUSB0\r\n",
       {"/dev/ttyACM0: Modem", "/dev/ttyUSB0: FT232R USB UART"}, std::nullopt, true, 1,
       {"/dev/ttyACM0: Modem", "/dev/ttyUSB0: FT232R USB UART"}, 1, {}},
      {"a session port the list lacks is added and selected", std::nullopt, {"COM1: Serial0"},
       "/dev/pts/5", true, 1, {"COM1: Serial0", "/dev/pts/5"}, 1, {}},
      {"a session port the list shows is selected, not added", std::nullopt,
       {"/dev/rfcomm0: Bluetooth", "/dev/ttyS0: 16550A"}, "/dev/ttyS0", true, 1,
       {"/dev/rfcomm0: Bluetooth", "/dev/ttyS0: 16550A"}, 1, {}},
      {"a session port goes after the plain list", "[COMPort]\r\nAutodetect=0\r\n", {}, "/dev/pts/5",
       false, 0, Plus(Plain(), "/dev/pts/5"), 128, {}},
      {"a session port does not hide that nothing was detected", std::nullopt, {}, "/dev/pts/5",
       true, 1, Plus(Plain(), "/dev/pts/5"), 128, {kNotDetected}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (c.settings) PutBytes(path, *c.settings);
    app::AppCore core = ForCase(c.detected, c.sessionPort);

    const settings::AppSettings stored = core.BeginStart();
    EXPECT_EQ(stored.autodetect, c.ticked);
    EXPECT_EQ(core.FinishStart(), (PortListView{c.entries, c.selected}));
    EXPECT_EQ(detections, c.detections);
    EXPECT_EQ(seat.messages, c.messages);
    EXPECT_EQ(FileText(path), c.settings.value_or("(no file)")) << "start-up writes nothing";
  }
}

TEST_F(Core, TheDetectionBoxFillsAnewAndSelectsTheFirstEntry) {
  const struct {
    const char* what;
    bool ticked;
    Entries detected;
    std::optional<std::string> sessionPort;
    Entries entries;
    Entries messages;
  } cases[] = {
      {"ticked, ports found", true, {"COM3: Serial1", "COM4: Serial2"}, std::nullopt,
       {"COM3: Serial1", "COM4: Serial2"}, {}},
      {"ticked, nothing found: told, the plain list", true, {}, std::nullopt, Plain(), {kNotDetected}},
      {"cleared: the plain list, no detection", false, {"COM3: Serial1"}, std::nullopt, Plain(), {}},
      {"ticked, the session port kept", true, {"COM3: Serial1"}, "/dev/pts/5",
       {"COM3: Serial1", "/dev/pts/5"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app::AppCore core = ForCase(c.detected, c.sessionPort);
    EXPECT_EQ(core.AutodetectClicked(c.ticked), (PortListView{c.entries, 0}));
    EXPECT_EQ(detections, c.ticked ? 1 : 0);
    EXPECT_EQ(seat.messages, c.messages);
  }
}

// An adapter plugged in after start-up shows up when the list is opened; the chosen port
// stays chosen while it is there.
TEST_F(Core, OpeningTheListReadsTheDetectedPortsAgain) {
  const std::string builtIn = "/dev/ttyS0: 16550A";
  const std::string adapter = "/dev/ttyUSB0: FT232R USB UART";
  const struct {
    const char* what;
    bool ticked;
    Entries shown;
    std::string chosen;
    Entries detected;
    std::optional<std::string> sessionPort;
    std::optional<PortListView> view;  // none: the list stays as it is
  } cases[] = {
      {"an adapter plugged in", true, {builtIn}, builtIn, {adapter, builtIn}, std::nullopt,
       PortListView{{adapter, builtIn}, 1}},
      {"the same port described anew", true, {builtIn}, builtIn, {"/dev/ttyS0: 8250"}, std::nullopt,
       PortListView{{"/dev/ttyS0: 8250"}, 0}},
      {"the chosen port gone", true, {adapter, builtIn}, builtIn, {adapter}, std::nullopt,
       PortListView{{adapter}, -1}},
      {"nothing chosen", true, {builtIn}, "", {adapter, builtIn}, std::nullopt,
       PortListView{{adapter, builtIn}, -1}},
      {"nothing new", true, {adapter, builtIn}, builtIn, {adapter, builtIn}, std::nullopt, std::nullopt},
      {"nothing detected: no message, the list stays", true, {adapter}, adapter, {}, std::nullopt,
       std::nullopt},
      {"detection off", false, Plain(), "COM1", {adapter}, std::nullopt, std::nullopt},
      {"the session port stays in the list", true, {builtIn, "/dev/pts/5"}, "/dev/pts/5",
       {adapter, builtIn}, "/dev/pts/5", PortListView{{adapter, builtIn, "/dev/pts/5"}, 2}},
      {"the session port found by detection itself", true, {builtIn, "/dev/pts/5"}, "/dev/pts/5",
       {"/dev/pts/5: virtual", builtIn}, "/dev/pts/5", PortListView{{"/dev/pts/5: virtual", builtIn}, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app::AppCore core = ForCase(c.detected, c.sessionPort);
    EXPECT_EQ(core.DropDown(c.ticked, c.shown, c.chosen), c.view);
    EXPECT_EQ(detections, c.ticked ? 1 : 0);
    EXPECT_TRUE(seat.messages.empty());
  }
}

// A detection error reaches the window (its error box); the next fill works again, and a
// start-up it broke is over all the same.
TEST_F(Core, ADetectionErrorEscapesAndEndsStartUp) {
  app::AppCore core = Make();
  detectionError = "registry value is no text";
  core.BeginStart();
  EXPECT_THROW(core.FinishStart(), std::runtime_error);
  EXPECT_THROW(core.AutodetectClicked(true), std::runtime_error);
  EXPECT_THROW(core.DropDown(true, {}, ""), std::runtime_error);
  detectionError.reset();
  detected = {"COM2: Serial1"};
  EXPECT_EQ(core.AutodetectClicked(true), (PortListView{{"COM2: Serial1"}, 0}));
  core.SaveOnClose({150, 120}, true, "COM2: Serial1");
  EXPECT_NE(FileText(path).find("Top=120\r\nLeft=150\r\n"), std::string::npos) << FileText(path);
}

TEST_F(Core, CloseStoresWhatTheWindowShows) {
  const struct {
    std::string listText;
    bool ticked;
    std::string expected;
  } cases[] = {
      {"COM3: Serial1", true,
       "[Application]\r\nTop=120\r\nLeft=-30\r\n[COMPort]\r\nAutodetect=1\r\n"
       "[COM Port]\r\nCOMPortNumber=COM3\r\n"},
      {"/dev/ttyUSB0: FT232R USB UART", false,
       "[Application]\r\nTop=120\r\nLeft=-30\r\n[COMPort]\r\nAutodetect=0\r\n"
       "[COM Port]\r\nCOMPortNumber=/dev/ttyUSB0\r\n"},
      {"COM12", true,
       "[Application]\r\nTop=120\r\nLeft=-30\r\n[COMPort]\r\nAutodetect=1\r\n"
       "[COM Port]\r\nCOMPortNumber=COM12\r\n"},
      {"", true,
       "[Application]\r\nTop=120\r\nLeft=-30\r\n[COMPort]\r\nAutodetect=1\r\n"
       "[COM Port]\r\nCOMPortNumber=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listText);
    std::filesystem::remove(path);
    app::AppCore core = Make();
    core.SaveOnClose({-30, 120}, c.ticked, c.listText);
    EXPECT_EQ(FileText(path), c.expected);
    EXPECT_TRUE(seat.messages.empty());
  }
}

// --port lasts for one run: closing with its device chosen keeps the port remembered
// before; another port the user picked by hand is stored as always.
TEST_F(Core, TheSessionPortIsNeverRemembered) {
  const std::string stored = "[COM Port]\r\nCOMPortNumber=COM2\r\n";
  const struct {
    const char* what;
    std::string listText;
    std::string portLine;
  } cases[] = {
      {"the session port chosen", "/dev/pts/5", "COMPortNumber=COM2\r\n"},
      {"the session port as detection lists it", "/dev/pts/5: virtual", "COMPortNumber=COM2\r\n"},
      {"another port picked by hand", "COM3: Serial1", "COMPortNumber=COM3\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutBytes(path, stored);
    app::AppCore core = ForCase({"COM3: Serial1"}, "/dev/pts/5");
    core.BeginStart();
    core.FinishStart();
    core.SaveOnClose({10, 20}, true, c.listText);
    EXPECT_NE(FileText(path).find(c.portLine), std::string::npos) << FileText(path);
  }
}

// The remembered port is not there: the start says so instead of opening a port with no
// name.
TEST_F(Core, AStartWithNoPortSelectedAsksForOne) {
  app::AppCore core = Make();
  EXPECT_FALSE(core.CanStart(""));
  EXPECT_EQ(seat.messages, Entries{"Choose a port first: no port is selected in the list."});
  seat.messages.clear();
  EXPECT_TRUE(core.CanStart("COM1"));
  EXPECT_TRUE(core.CanStart("/dev/ttyUSB0: FT232R USB UART"));
  EXPECT_TRUE(seat.messages.empty());
}

// A close while start-up's box is up (a signal) stores the values as read, not a window
// half filled; once start-up is over the window's values count.
TEST_F(Core, CloseDuringStartUpStoresTheSettingsAsRead) {
  const std::string stored =
      "[Application]\r\nTop=300\r\nLeft=200\r\n[COMPort]\r\nAutodetect=1\r\n"
      "[COM Port]\r\nCOMPortNumber=COM7\r\n";
  PutBytes(path, stored);
  app::AppCore core = Make();
  seat.duringMessage = [&] { core.SaveOnClose({0, 0}, false, "COM1"); };
  core.BeginStart();
  core.FinishStart();  // nothing detected: the box is up
  EXPECT_EQ(seat.messages, Entries{kNotDetected});
  EXPECT_EQ(FileText(path), stored);

  core.SaveOnClose({0, 0}, false, "COM1");
  EXPECT_NE(FileText(path).find("Top=0\r\n"), std::string::npos) << FileText(path);
}

// Where a save goes: the file in use, else its fallback; the user hears where it went
// when the fallback took the values, and when neither did, with both paths named.
TEST_F(Core, ARefusedSaveFallsBack) {
  // A folder that is a file: no user, root included, can write there.
  PutBytes(folder.Path("not-a-folder"), "");
  const std::string blocked = folder.Path("not-a-folder/phone-contrast.INI");
  const std::string user = folder.Path("user/phone-contrast.INI");
  const std::string blockedToo = folder.Path("not-a-folder/user.INI");
  const struct {
    const char* what;
    settings::SettingsPlace place;
    std::string written;  // empty: nowhere
    Entries messages;
  } cases[] = {
      {"the file in use takes it", {path, {}, user}, path, {}},
      {"refused: the fallback takes it", {blocked, {}, user}, user,
       {"The settings file cannot be replaced now (another program may hold it): " + blocked +
        "\nThe settings were saved to " + user + ", which the program reads while it is the newer file."}},
      {"refused, no fallback", {blocked, {}, {}}, "",
       {"The settings file cannot be written: " + blocked}},
      {"refused by both", {blocked, {}, blockedToo}, "",
       {"The settings file cannot be written: " + blocked + " nor " + blockedToo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    std::filesystem::remove(user);
    seat.messages.clear();
    app::AppCore core = Make(c.place);
    core.SaveOnClose({10, 20}, true, "COM3");
    EXPECT_EQ(seat.messages, c.messages);
    if (!c.written.empty()) {
      EXPECT_NE(FileText(c.written).find("COMPortNumber=COM3"), std::string::npos);
    }
  }
}

// Until the per-user file exists, start-up reads the one beside the program.
TEST_F(Core, StartReadsTheSeedUntilTheFileInUseExists) {
  const std::string beside = folder.Path("beside.INI");
  const std::string user = folder.Path("user/phone-contrast.INI");
  PutBytes(beside, "[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM5\r\n");
  app::AppCore core = Make({user, beside, beside});
  EXPECT_FALSE(core.BeginStart().autodetect);
  EXPECT_EQ(core.FinishStart().selected, 4);
  core.SaveOnClose({1, 2}, true, "COM6");
  EXPECT_NE(FileText(user).find("COMPortNumber=COM6"), std::string::npos);
  EXPECT_NE(FileText(beside).find("COMPortNumber=COM5"), std::string::npos) << "the seed stays";
}

}  // namespace
