// SPDX-License-Identifier: GPL-3.0-or-later
// What the window takes from the application core and Wine can show: the settings file
// beside a program that may not replace it, the port list read again when it opens, and
// the title bar that must lie whole on a screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "ProgramUnderTest.h"
#include "SerialComm.h"
#include "WineHost.h"
#include "settings/SettingsPlatform.h"

namespace {

using namespace window_test;
using windows_test::SerialComm;
using namespace win32ui;

std::string Utf8(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
  return text;
}

std::string FileText(const std::wstring& path) {
  const settings::FileContents file = settings::ReadFileBytes(Utf8(path));
  return file.state == settings::FileContents::State::Read ? file.bytes : "(no file)";
}

// %APPDATA% for the programs this test starts, put back afterwards.
class AppData {
 public:
  explicit AppData(const std::wstring& folder) : old_(windows_test::Environment("APPDATA")) {
    SetEnvironmentVariableW(L"APPDATA", folder.c_str());
  }
  ~AppData() { SetEnvironmentVariableA("APPDATA", old_.c_str()); }

 private:
  std::string old_;
};

// Installed where the user may not write (Program Files, a folder behind Controlled
// Folder Access): the file beside is read until the user's own exists, and a close
// stores in the user's file without a message.
TEST(WindowSettings, AFileBesideThatMayNotBeReplacedIsReadAndTheCloseGoesToAppData) {
  const std::string stored = Ini("150", "120", "0", "COM12");
  ProgramUnderTest program(stored);
  const std::wstring beside = program.Folder() + L"\\phone-contrast.INI";
  ASSERT_TRUE(SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_READONLY));
  const AppData appData(program.Folder() + L"\\roaming");

  ASSERT_TRUE(program.Start());
  RECT frame{};
  GetWindowRect(program.Window(), &frame);
  EXPECT_EQ(frame.left, 120);
  EXPECT_EQ(frame.top, 150);
  EXPECT_EQ(program.ControlText(kCmbCOMPort), "COM12");
  SetWindowPos(program.Window(), nullptr, 210, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(program.Control(kCmbCOMPort), CB_SETCURSEL, 4, 0);  // COM5
  program.Close();
  DWORD code = 99;
  ASSERT_TRUE(program.WaitForExit(kPatience, &code)) << "a box is up: the save was refused";
  EXPECT_EQ(code, 0u);

  EXPECT_EQ(FileText(program.Folder() + L"\\roaming\\phone-contrast\\phone-contrast.INI"),
            Ini("180", "210", "0", "COM5"));
  EXPECT_EQ(FileText(beside), stored);
  SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

// An adapter plugged in after start-up shows up when the list is opened; the chosen port
// stays chosen.
TEST(WindowPortList, OpeningTheListReadsTheDetectedPortsAgain) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "rewrites the machine's port list";
  using Ports = std::vector<std::pair<std::string, std::string>>;
  const SerialComm ports(Ports{{"\\Device\\Serial0", "COM3"}});
  ProgramUnderTest program(Ini("40", "40", "1", "COM3"));
  ASSERT_TRUE(program.Start());
  ASSERT_EQ(program.PortList(), std::vector<std::string>{"COM3: Serial0"});
  ASSERT_EQ(program.PortSelection(), 0);

  const SerialComm plugged(Ports{{"\\Device\\Serial0", "COM3"}, {"\\Device\\VCP0", "COM1"}});
  SendMessageW(program.Control(kCmbCOMPort), CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(WaitUntil([&] { return program.PortList().size() == 2u; }));
  SendMessageW(program.Control(kCmbCOMPort), CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(program.PortList(), (std::vector<std::string>{"COM1: VCP0", "COM3: Serial0"}));
  EXPECT_EQ(program.ControlText(kCmbCOMPort), "COM3: Serial0") << "the chosen port stays chosen";
  EXPECT_FALSE(program.WaitForBox(milliseconds(0)));
}

// --trace: the core's message is traced as the session's are, before it is shown, and
// once.
TEST(WindowTrace, TheCoreMessageAtStartUpIsInTheTrace) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "rewrites the machine's port list";
  const SerialComm ports({});
  ProgramUnderTest program(Ini("40", "40", "1", "COM1"));
  ASSERT_TRUE(program.Launch(L"--trace trace.jsonl"));
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box) << "no message";
  EXPECT_TRUE(WaitUntil([&] {
    return !TraceRecords(program.FileInFolder(L"trace.jsonl").value_or(""), "box").empty();
  })) << "the box is up, its record is not in the trace";
  program.Dismiss(*box);
  ASSERT_TRUE(program.WaitForWindow());
  program.Close();
  ASSERT_TRUE(program.WaitForExit());

  const auto records = TraceRecords(program.FileInFolder(L"trace.jsonl").value_or(""), "box");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(R"("text":"Autodetection of the COM ports was NOT sucessfull and turned off","caption":null)"),
            std::string::npos)
      << records[0];
}

// A few rows of the title bar above the screen are too few: the bar must lie whole on it.
TEST(WindowSettings, ATitleBarPartlyAboveTheScreenFallsBackTo100) {
  ProgramUnderTest program(Ini("-5", "40", "0", "COM1"));
  ASSERT_TRUE(program.Start());
  RECT frame{};
  GetWindowRect(program.Window(), &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 100);
}

}  // namespace
