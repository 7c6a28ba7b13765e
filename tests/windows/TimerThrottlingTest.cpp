// SPDX-License-Identifier: GPL-3.0-or-later
// The opt-out of timer throttling: where the system can tell a process's throttling
// state (Windows 11), the process is never throttled in its timer resolution once the
// window has asked for its fine timer.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/TimerThrottling.h"

TEST(TimerThrottling, TheProcessKeepsItsTimerResolutionWhereTheSystemOffersIt) {
  const win32ui::TimerThrottling result = win32ui::KeepTimerResolution();
  using GetInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  const auto get = reinterpret_cast<GetInformationFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessInformation")));
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  if (!get || !get(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state)) {
    EXPECT_NE(result, win32ui::TimerThrottling::OptedOut) << "opted out, yet the state cannot be read";
    GTEST_SKIP() << "this system tells no throttling state (Wine, Windows before 11)";
  }
  EXPECT_EQ(result, win32ui::TimerThrottling::OptedOut);
  EXPECT_NE(state.ControlMask & PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION, 0u);
  EXPECT_EQ(state.StateMask & PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION, 0u);
}
