// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file beside the program at start-up and at close, and the port list it
// fills: the plain list, the ports Windows lists, and the message when it lists none.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ProgramUnderTest.h"
#include "SerialComm.h"
#include "WineHost.h"

namespace {

using namespace window_test;
using windows_test::SerialComm;
using namespace win32ui;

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

// %APPDATA% of the programs a test starts: a folder of the test's own, removed after.
class OwnAppData {
 public:
  OwnAppData() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"pc-appdata-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    wchar_t saved[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH);
    if (n > 0 && n < MAX_PATH) saved_ = saved;
    SetEnvironmentVariableW(L"APPDATA", folder_.c_str());
  }
  ~OwnAppData() {
    SetEnvironmentVariableW(L"APPDATA", saved_ ? saved_->c_str() : nullptr);
    DeleteFileW(SettingsFile().c_str());
    RemoveDirectoryW((folder_ + L"\\phone-contrast").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  OwnAppData(const OwnAppData&) = delete;
  OwnAppData& operator=(const OwnAppData&) = delete;

  std::wstring SettingsFile() const { return folder_ + L"\\phone-contrast\\phone-contrast.INI"; }
  std::string SettingsText() const {
    const HANDLE file = CreateFileW(SettingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text(64 * 1024, '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(file);
    text.resize(got);
    return text;
  }

 private:
  std::wstring folder_;
  std::optional<std::wstring> saved_;
};

// Antivirus, the search indexer or a synced folder holds the settings file (open without
// FILE_SHARE_DELETE) while the window closes: the replace fails, the save goes to
// %APPDATA%, and the user is told where. The next start reads that newer copy, and says
// nothing more. Before, the next start read the old file beside the program, silently.
TEST(WindowSettings, ASettingsFileHeldAtCloseLosesNothing) {
  const OwnAppData appData;
  const std::string before = Ini("40", "40", "0", "COM1");
  ProgramUnderTest program(before);
  ASSERT_TRUE(program.Start());
  ASSERT_NE(SendMessageW(program.Control(kCmbCOMPort), CB_SETCURSEL, 4, 0), CB_ERR);
  ASSERT_EQ(program.ControlText(kCmbCOMPort), "COM5");

  const std::wstring beside = program.Folder() + L"\\phone-contrast.INI";
  const HANDLE held = CreateFileW(beside.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  program.Close();
  const auto box = program.WaitForBox();
  CloseHandle(held);
  ASSERT_TRUE(box) << "the user was not told where the settings went";
  EXPECT_NE(box->text.find("saved to " + windows_test::Utf8(appData.SettingsFile())), std::string::npos)
      << box->text;
  program.Dismiss(*box);
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_EQ(program.Settings(), before) << "the held file was changed after all";
  EXPECT_NE(appData.SettingsText().find("COMPortNumber=COM5\r\n"), std::string::npos)
      << appData.SettingsText();

  // Held again at the next close: the settings go where the user was told they go.
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(program.ControlText(kCmbCOMPort), "COM5") << "the start read the older file";
  ASSERT_NE(SendMessageW(program.Control(kCmbCOMPort), CB_SETCURSEL, 5, 0), CB_ERR);
  const HANDLE heldAgain = CreateFileW(beside.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(heldAgain, INVALID_HANDLE_VALUE);
  program.Close();
  const auto again = program.WaitForBox(milliseconds(3000));
  CloseHandle(heldAgain);
  EXPECT_FALSE(again) << "told once: " << (again ? again->text : "");
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_NE(appData.SettingsText().find("COMPortNumber=COM6\r\n"), std::string::npos)
      << appData.SettingsText();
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

namespace {

// A program folder and a port text in Latin, Cyrillic and CJK letters, which no single
// ANSI code page holds: the window keeps them whole, in its box and in its settings file.
TEST(WindowText, LettersOfAnyScriptReachTheBoxAndTheSettingsFileWhole) {
  const std::string port = "\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82-\xC3\xA4-\xE4\xB8\xAD";  // Порт-ä-中
  ProgramUnderTest program(Ini("40", "40", "0", "COM1"), L"pc-window-J\u00FCrgen \u0416 \u4E2D-");
  ASSERT_TRUE(program.Start());
  HWND list = program.Control(kCmbCOMPort);
  const std::wstring wide = windows_test::Wide(port);
  const auto index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  ASSERT_GE(index, 0);
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ASSERT_EQ(program.ControlText(kCmbCOMPort), port);

  program.Click(kCmdStartBoot);
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "COM Port Error");
  EXPECT_EQ(box->text, "Error opening the port: " + port + ". Port already in use?");
  program.Dismiss(*box);
  program.Close();
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_EQ(program.Settings(), Ini("40", "40", "0", port));
}

// --trace with a path in such letters: the window starts, and the trace is written under
// that name. From the ANSI arguments the path held guesses, and the program ended at
// start-up with "cannot write the trace file".
TEST(WindowText, ATracePathInAnyScriptIsWrittenThere) {
  const std::wstring name = L"\u0442\u0440\u0430\u0441\u0441\u0430-\u8DDF\u8E2A.jsonl";
  ProgramUnderTest program(Ini("40", "40", "0", "COM1"), L"pc-window-\u0416 \u4E2D-");
  ASSERT_TRUE(program.Start(L"--trace \"" + program.Folder() + L"\\" + name + L"\""))
      << "the window did not come up";
  program.Close();
  ASSERT_TRUE(program.WaitForExit());
  const std::string trace = program.FileInFolder(name).value_or("");
  ASSERT_EQ(TraceRecords(trace, "start").size(), 1u) << trace;
  EXPECT_NE(trace.find("\"program\":\"phone-contrast\""), std::string::npos) << trace;
}

}  // namespace
