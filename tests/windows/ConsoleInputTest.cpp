// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's console on Windows, in this process's own console: input the
// tool leaves unread must not make its waits return at once, and single-key mode takes
// the keys as key codes, whatever mode the console was left in.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <sstream>
#include <string>

#include "cli/Console.h"
#include "cli/ConsoleText.h"
#include "cli/Keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class OwnConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
    in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, in);
    FlushConsoleInputBuffer(in);
  }
  void TearDown() override {
    if (in && in != INVALID_HANDLE_VALUE) {
      SetStdHandle(STD_INPUT_HANDLE, saved);
      CloseHandle(in);
    }
    FreeConsole();
  }

  void Type(wchar_t character) {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.uChar.UnicodeChar = character;
    }
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in, keys, 2, &written));
    ASSERT_EQ(written, 2u);
  }

  HANDLE in = nullptr;
  HANDLE saved = nullptr;
};

}  // namespace

// A key wakes the wait once; left unread (the tool takes no keys while it closes), it
// wakes no later wait: each sleeps to its deadline.
TEST_F(OwnConsole, UnreadInputWakesOneWaitOnly) {
  cli::Console console;
  Type(L'+');
  const auto first = Clock::now();
  EXPECT_EQ(console.Sleep(first + milliseconds(5000), true), cli::Wake::Input);
  EXPECT_LT(Clock::now() - first, milliseconds(4000));
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(console.Sleep(start + milliseconds(300), true), cli::Wake::Deadline);
    EXPECT_GE(Clock::now() - start, milliseconds(300)) << "the wait returned early";
  }
  // A key typed later wakes the wait again.
  Type(L'-');
  const auto later = Clock::now();
  EXPECT_EQ(console.Sleep(later + milliseconds(5000), true), cli::Wake::Input);
}

TEST_F(OwnConsole, SingleKeysWithoutVirtualTerminalInputAndTheModeRestored) {
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  const DWORD left = mode | ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  if (!SetConsoleMode(in, left)) GTEST_SKIP() << "this console takes no virtual terminal input";
  DWORD now = 0;
  ASSERT_TRUE(GetConsoleMode(in, &now));
  if (!(now & ENABLE_VIRTUAL_TERMINAL_INPUT)) GTEST_SKIP() << "this console keeps no virtual terminal input";
  {
    cli::RawKeyboard keyboard;
    ASSERT_TRUE(GetConsoleMode(in, &now));
    EXPECT_EQ(now & (ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
  }
  ASSERT_TRUE(GetConsoleMode(in, &now));
  EXPECT_EQ(now, left);
}

// A click into a console in QuickEdit mode starts a selection, and the console holds every
// write of the program until it ends: `adjust` would freeze with the phone in service
// mode. Single-key mode turns QuickEdit off and gives it back.
TEST_F(OwnConsole, QuickEditOffForSingleKeysAndBackAfter) {
  const DWORD left = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                     ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;
  ASSERT_TRUE(SetConsoleMode(in, left));
  DWORD now = 0;
  ASSERT_TRUE(GetConsoleMode(in, &now));
  if (!(now & ENABLE_QUICK_EDIT_MODE)) GTEST_SKIP() << "this console keeps no QuickEdit mode";
  {
    cli::RawKeyboard keyboard;
    ASSERT_TRUE(GetConsoleMode(in, &now));
    EXPECT_EQ(now & ENABLE_QUICK_EDIT_MODE, 0u);
  }
  ASSERT_TRUE(GetConsoleMode(in, &now));
  EXPECT_NE(now & ENABLE_QUICK_EDIT_MODE, 0u) << "QuickEdit was not given back";
}

// Text to a console goes through WriteConsoleW, letters of any script whole, also when a
// letter's bytes come in two writes; the stream's own buffer sees none of it, and gets
// its place back afterwards.
TEST_F(OwnConsole, TextToTheConsoleGoesInCharacters) {
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  const HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &screen));
  const COORD start = screen.dwCursorPosition;

  std::ostringstream bytes, other;
  std::ostream stream(bytes.rdbuf()), err(other.rdbuf());
  const std::string text = "\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82-\xC3\xA4-\xE4\xB8\xAD \xF0\x9F\x93\xB1";
  {
    cli::ConsoleText console(stream, err);
    EXPECT_GE(console.Redirected(), 1);
    stream << text.substr(0, 3) << std::flush;  // "П" and the first byte of "о"
    stream << text.substr(3) << std::endl;
  }
  EXPECT_EQ(stream.rdbuf(), bytes.rdbuf());
  EXPECT_EQ(bytes.str(), "");

  const std::wstring expected = L"\u041F\u043E\u0440\u0442-\u00E4-\u4E2D \U0001F4F1";
  std::wstring shown(expected.size(), L'\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(out, shown.data(), static_cast<DWORD>(shown.size()), start, &got));
  shown.resize(got);
  EXPECT_EQ(shown, expected);
  SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
  CloseHandle(out);
}

// Output to a pipe or a file is bytes for whoever reads them: left as it is.
TEST(ConsoleText, AStreamOnAPipeKeepsItsBytes) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  const HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE), savedErr = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write);
  SetStdHandle(STD_ERROR_HANDLE, write);
  std::ostringstream bytes, other;
  std::ostream stream(bytes.rdbuf()), err(other.rdbuf());
  {
    cli::ConsoleText console(stream, err);
    EXPECT_EQ(console.Redirected(), 0);
    stream << "\xC3\xA4";
  }
  EXPECT_EQ(bytes.str(), "\xC3\xA4");
  SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
  SetStdHandle(STD_ERROR_HANDLE, savedErr);
  CloseHandle(read);
  CloseHandle(write);
}
