// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's message loops: the program's own, and the wait that keeps the window alive
// while the phone session waits.
#include <windows.h>

#include "protocol/Pause.h"

namespace win32ui {

enum class PumpEnd { Deadline, Quit };

// Dispatches the thread's messages as they come, the dialog keys (Tab, arrows, Enter,
// Space) through IsDialogMessage for `dialog`, and sleeps in between until a message or
// the deadline: no busy wait. Returns at the deadline, or at once when WM_QUIT comes,
// which it takes: the caller decides what the quit means.
PumpEnd PumpUntil(HWND dialog, protocol::Clock::time_point deadline);

// The program's message loop; returns WM_QUIT's exit code.
int RunMessageLoop(HWND dialog);

}  // namespace win32ui
