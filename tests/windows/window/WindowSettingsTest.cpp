// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file beside the program at start-up and at close, and the port list it
// fills: the plain list, the ports Windows lists, and the message when it lists none.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
