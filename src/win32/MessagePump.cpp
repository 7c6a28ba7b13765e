// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/MessagePump.h"

#include <chrono>

namespace win32ui {
namespace {

void Dispatch(HWND dialog, MSG& message) {
  if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

PumpEnd PumpUntil(HWND dialog, protocol::Clock::time_point deadline) {
  using namespace std::chrono;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return PumpEnd::Quit;
      Dispatch(dialog, message);
      // A steady stream of messages must not hold the wait past its time.
      if (protocol::Clock::now() >= deadline) return PumpEnd::Deadline;
    }
    // Rounded up: a wait never ends before its deadline.
    const auto left = ceil<milliseconds>(deadline - protocol::Clock::now());
    if (left.count() <= 0) return PumpEnd::Deadline;
    // MWMO_INPUTAVAILABLE: also wakes for input that a peek has already seen.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

int RunMessageLoop(HWND dialog) {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 0;
    Dispatch(dialog, message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace win32ui
