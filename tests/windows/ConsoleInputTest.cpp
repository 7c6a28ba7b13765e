// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's console on Windows, in this process's own console: input the
// tool leaves unread must not make its waits return at once, and single-key mode takes
// the keys as key codes, whatever mode the console was left in.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "cli/Console.h"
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
