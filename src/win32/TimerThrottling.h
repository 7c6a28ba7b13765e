// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows 11 ignores a process's timeBeginPeriod while none of its windows is visible (the
// window minimised, say) unless the process opts out of timer throttling: the 10 ms pause
// between probes and the 100 ms read limits would stretch to multiples of the 15.6 ms
// tick, and the probes miss the phone's short window after power-on.
namespace win32ui {

enum class TimerThrottling {
  OptedOut,    // the system took the opt-out
  NotOffered,  // no SetProcessInformation (before Windows 8) or no such class (before 11)
};

// Opts the process out of timer-resolution throttling where the system offers it; the
// call is looked up at run time, as Windows 7 has none.
TimerThrottling KeepTimerResolution();

}  // namespace win32ui
