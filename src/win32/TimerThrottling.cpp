// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/TimerThrottling.h"

#include <windows.h>

namespace win32ui {

TimerThrottling KeepTimerResolution() {
  using SetInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  const auto set = reinterpret_cast<SetInformationFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
  if (!set) return TimerThrottling::NotOffered;
  // The flag in the control mask and not in the state mask: never throttled.
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
  state.StateMask = 0;
  // Systems before Windows 11 refuse the flag (invalid parameter): nothing to opt out of.
  return set(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state)
             ? TimerThrottling::OptedOut
             : TimerThrottling::NotOffered;
}

}  // namespace win32ui
