// SPDX-License-Identifier: GPL-3.0-or-later
// The session's state on the window: what each control shows, where the focus may stay,
// and the contrast and fine timers the state asks for.
#include <windows.h>
#include <commctrl.h>

#include "win32/ControlState.h"
#include "win32/Form.h"
#include "win32/SystemLibrary.h"
#include "win32/TimerThrottling.h"

namespace win32ui {

void TForm1::Render(const session::WindowState& state) {
  if (!window_ || !Control(kCmbCOMPort)) return;  // the session spoke before the controls existed
  const bool all = !rendered_;
  const session::WindowState& was = shown_;
  const auto show = [](HWND control, bool shown) {
    if (static_cast<bool>(IsWindowVisible(control)) != shown)
      ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
  };
  if (all || state.status != was.status) {
    SetCaption(kLblStatus, state.status);
    // Screen readers learn of the new text (the label's name) from this event; the
    // text change alone tells only of the window's caption.
    if (!all) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Control(kLblStatus), OBJID_CLIENT, CHILDID_SELF);
  }
  show(Control(kCmdStop), state.stopShown);
  show(Control(kCmdExitServicemode), state.exitShown);
  // A start button that cannot start looks it: greyed, and neither focus nor clicks reach
  // it. Its focus goes first to the window itself, which Windows would otherwise leave
  // with nothing focused.
  HWND start = Control(kCmdStartBoot);
  if (static_cast<bool>(IsWindowEnabled(start)) != state.startReachable) {
    if (!state.startReachable && GetFocus() == start) SetFocus(window_);
    EnableWindow(start, state.startReachable);
  }
  show(Control(kCmdReset), state.resetShown);
  show(Control(kCmdSave), state.saveShown);
  HWND slider = Control(kSelContrast);
  if (all || state.sliderMaximum != was.sliderMaximum)
    SendMessageW(slider, TBM_SETRANGEMAX, TRUE, state.sliderMaximum);
  // Setting the position sends no notification: the session already knows it.
  if (SendMessageW(slider, TBM_GETPOS, 0, 0) != state.sliderPosition)
    SendMessageW(slider, TBM_SETPOS, TRUE, state.sliderPosition);
  if (static_cast<bool>(IsWindowEnabled(slider)) != state.sliderEnabled)
    EnableWindow(slider, state.sliderEnabled);
  if (all || state.leftCaption != was.leftCaption) SetCaption(kLblBlackBlue, state.leftCaption);
  if (all || state.rightCaption != was.rightCaption) SetCaption(kLblWhite, state.rightCaption);
  if (all || state.contrastCaption != was.contrastCaption)
    SetCaption(kLblContrast, state.contrastCaption);
  if (state.timerOn != timerRunning_) {
    if (state.timerOn)
      SetTimer(window_, kSetContrastTimerId,
               static_cast<UINT>(session::PhoneSession::kContrastPeriod.count()), nullptr);
    else
      KillTimer(window_, kSetContrastTimerId);
    timerRunning_ = state.timerOn;
  }
  // While a start or service mode runs, its short waits (the 10 ms between probes, the
  // 100 ms read limits) keep their length instead of the 15.6 ms tick's multiples.
  SetFineTimer(state.stopShown || state.exitShown);
  shown_ = state;
  rendered_ = true;
  KeepFocusOnAVisibleControl();
}

// A control that was hidden or disabled with the focus on it would keep the keys (and a
// hidden control's focus falls back to the window itself): the focus goes to what now
// covers the large button place, or, while the window is inactive, comes back there.
void TForm1::KeepFocusOnAVisibleControl() {
  HWND focus = GetFocus();
  const bool ours = focus && (focus == window_ || IsChild(window_, focus));
  HWND current = ours ? focus : savedFocus_;
  if (!current) return;
  HWND start = Control(kCmdStartBoot);
  HWND cover = nullptr;
  if (shown_.stopShown) cover = Control(kCmdStop);
  if (shown_.exitShown) cover = Control(kCmdExitServicemode);
  if (current != window_ && current != start && Usable(current)) return;
  if (current == start && Usable(start) && !cover) return;
  // Unreachable and not yet covered (a start is beginning or unwinding): the focus waits
  // on the window itself until the start button or a cover can take it.
  HWND target = cover ? cover : (Usable(start) ? start : window_);
  if (target == current) return;
  if (ours)
    SetFocus(target);
  else
    savedFocus_ = target;
}

// winmm is loaded by the first start that needs it, not at every start of the program;
// the opt-out of timer throttling comes with it, so that a minimised window keeps its
// fine timer on Windows 11 too.
void TForm1::SetFineTimer(bool on) {
  if (on == fineTimer_) return;
  using PeriodFn = UINT(WINAPI*)(UINT);
  static const HMODULE winmm = [] {
    KeepTimerResolution();
    return LoadSystemLibrary(L"winmm.dll");
  }();
  const char* name = on ? "timeBeginPeriod" : "timeEndPeriod";
  const auto period = winmm ? reinterpret_cast<PeriodFn>(
                                  reinterpret_cast<void*>(GetProcAddress(winmm, name)))
                            : nullptr;
  if (period) period(1);
  fineTimer_ = on;
}
}  // namespace win32ui
