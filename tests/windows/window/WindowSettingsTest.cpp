// The settings file beside the program at start-up and at close, and the port list it
// fills: the plain list, the ports Windows lists, and the message when it lists none.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProgramUnderTest.h"
#include "WineHost.h"

namespace {

using namespace window_test;
using namespace win32ui;

std::string Ini(const std::string& top, const std::string& left, const std::string& autodetect,
                const std::string& port) {
  return "[Application]\r\nTop=" + top + "\r\nLeft=" + left + "\r\n[COMPort]\r\nAutodetect=" +
         autodetect + "\r\n[COM Port]\r\nCOMPortNumber=" + port + "\r\n";
}

RECT Frame(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

TEST(WindowSettings, StartUpAppliesTheStoredPlaceAndPort) {
  ProgramUnderTest program(Ini("150", "120", "0", "COM12"));
  ASSERT_TRUE(program.Start());
  const RECT frame = Frame(program.Window());
  EXPECT_EQ(frame.left, 120);
  EXPECT_EQ(frame.top, 150);
  EXPECT_FALSE(program.AutoDetectTicked());
  const auto entries = program.PortList();
  ASSERT_EQ(entries.size(), 128u);
  EXPECT_EQ(entries.front(), "COM1");
  EXPECT_EQ(entries.back(), "COM128");
  EXPECT_EQ(program.PortSelection(), 11) << "COM12, not COM120";
  EXPECT_EQ(program.ControlText(kCmbCOMPort), "COM12");
  EXPECT_FALSE(program.WaitForBox(milliseconds(0))) << "no message without detection";
}

TEST(WindowSettings, APlaceOnNoMonitorFallsBackTo100) {
  const std::string screenRight = std::to_string(GetSystemMetrics(SM_CXSCREEN));
  const std::string nearRight = std::to_string(GetSystemMetrics(SM_CXSCREEN) - 20);
  const struct {
    std::string top, left;
    const char* what;
  } cases[] = {
      {"-5000", "40", "far above"},
      {"40", screenRight, "just right of the screen"},
      {"40", nearRight, "20 pixels of the title bar on the screen: too few to grab"},
      {"-40", "40", "the title bar above the screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramUnderTest program(Ini(c.top, c.left, "0", "COM1"));
    ASSERT_TRUE(program.Start());
    const RECT frame = Frame(program.Window());
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
  }
}

TEST(WindowSettings, CloseStoresWhereTheWindowIsAndWhatIsChosen) {
  ProgramUnderTest program(Ini("60", "70", "0", "COM3") + "[Other]\r\nKeep=this\r\n");
  ASSERT_TRUE(program.Start());
  SetWindowPos(program.Window(), nullptr, 210, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(program.Control(kCmbCOMPort), CB_SETCURSEL, 4, 0);  // COM5
  program.Close();
  DWORD code = 99;
  ASSERT_TRUE(program.WaitForExit(kPatience, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(program.Settings(), Ini("180", "210", "0", "COM5") + "[Other]\r\nKeep=this\r\n");
}

TEST(WindowSettings, NoSettingsFileGivesTheDefaultsAndCloseWritesAllFourKeys) {
  ProgramUnderTest program;  // detection on: Wine lists the prefix's COM ports
  ASSERT_TRUE(program.Launch());
  if (auto box = program.WaitForBox(milliseconds(2000))) program.Dismiss(*box);
  ASSERT_TRUE(program.WaitForWindow());
  const RECT frame = Frame(program.Window());
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 100);
  EXPECT_TRUE(program.AutoDetectTicked());
  program.Close();
  ASSERT_TRUE(program.WaitForExit());
  const auto stored = program.Settings();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->rfind("[Application]\r\nTop=100\r\nLeft=100\r\n[COMPort]\r\nAutodetect=1\r\n"
                          "[COM Port]\r\nCOMPortNumber=",
                          0),
            0u)
      << *stored;
}

// The machine's serial ports as Windows lists them, rewritten for a test and put back.
class SerialComm {
 public:
  explicit SerialComm(const std::vector<std::pair<std::string, std::string>>& ports) {
    saved_ = Read();
    Write(ports);
  }
  ~SerialComm() { Write(saved_); }

 private:
  static constexpr const char* kKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
  using Ports = std::vector<std::pair<std::string, std::string>>;

  static Ports Read() {
    Ports ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return ports;
    for (DWORD i = 0;; ++i) {
      char name[256], data[256];
      DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                        reinterpret_cast<BYTE*>(data), &dataLength) != ERROR_SUCCESS)
        break;
      ports.emplace_back(std::string(name, nameLength), std::string(data));
    }
    RegCloseKey(key);
    return ports;
  }

  static void Write(const Ports& ports) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    for (const auto& [name, data] : ports)
      RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
  }

  Ports saved_;
};

TEST(WindowPortList, DetectedPortsAndTheRememberedOneByItsName) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "rewrites the machine's port list";
  const SerialComm ports({{"\\Device\\Serial1", "COM7"}, {"\\Device\\Serial0", "COM3"}});
  ProgramUnderTest program(Ini("40", "40", "1", "COM7"));
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(program.AutoDetectTicked());
  EXPECT_EQ(program.PortList(), (std::vector<std::string>{"COM3: Serial0", "COM7: Serial1"}));
  EXPECT_EQ(program.PortSelection(), 1);

  // Clearing the box: the plain list, its first entry chosen.
  program.Click(kChkAutoDetect);
  ASSERT_TRUE(WaitUntil([&] { return program.PortList().size() == 128u; }));
  EXPECT_FALSE(program.AutoDetectTicked());
  EXPECT_EQ(program.PortSelection(), 0);
  program.Close();
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_NE(program.Settings().value_or("").find("Autodetect=0\r\n[COM Port]\r\nCOMPortNumber=COM1\r\n"),
            std::string::npos);
}

TEST(WindowPortList, NothingDetectedIsToldOnceBeforeTheWindowAndThePlainListOffered) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "rewrites the machine's port list";
  const SerialComm ports({});
  ProgramUnderTest program(Ini("40", "40", "1", "COM1"));
  ASSERT_TRUE(program.Launch());
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box) << "no message";
  EXPECT_EQ(box->text, "Autodetection of the COM ports was NOT sucessfull and turned off");
  EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box->hasIcon);
  EXPECT_FALSE(program.Window()) << "the window is shown after the message";
  program.Dismiss(*box);
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_EQ(program.PortList().size(), 128u);
  EXPECT_EQ(program.ControlText(kCmbCOMPort), "COM1");
  EXPECT_TRUE(program.AutoDetectTicked()) << "the box stays ticked";
  EXPECT_FALSE(program.WaitForBox(milliseconds(0))) << "told once";
}

}  // namespace
