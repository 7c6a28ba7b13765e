// SPDX-License-Identifier: GPL-3.0-or-later
// The window's messages: the window procedure, the contrast box's subclass that passes
// its children's notifications on, and the commands of the buttons and the dialog keys.
#include <windows.h>
#include <commctrl.h>

#include "win32/ControlState.h"
#include "win32/Form.h"

namespace win32ui {

void TForm1::OnCommand(int id, int code, HWND) {
  if (id == kCmbCOMPort && code == CBN_DROPDOWN) return cmbCOMPortDropDown();
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCmdStartBoot: return cmdStartBootClick();
    case kCmdStop: return cmdStopClick();
    case kCmdExitServicemode: return cmdExitServicemodeClick();
    case kCmdReset: return cmdResetClick();
    case kCmdSave: return cmdSaveClick();
    case kChkAutoDetect: return chkAutoDetectClick();
    case IDOK: {
      // Enter: the dialog keys' "default" is the focused push button.
      HWND focus = GetFocus();
      if (focus && IsChild(window_, focus) && IsPushButton(focus) && Usable(focus))
        SendMessageW(focus, BM_CLICK, 0, 0);
      return;
    }
    default:
      return;
  }
}

// --- Window procedures ----------------------------------------------------------------

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  // Nothing may be thrown through the system's frames: a handler's error is shown, as the
  // application shows any other, and the program goes on.
  try {
    return form->OnMessage(message, wParam, lParam);
  } catch (...) {
    session::ShowCurrentError(form->seat_);
    return 0;
  }
}

LRESULT CALLBACK TForm1::BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR, DWORD_PTR form) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return SendMessageW(reinterpret_cast<TForm1*>(form)->window_, message, wParam, lParam);
    case WM_ERASEBKGND: {
      // A group box leaves its inside to the parent, whose painting stops at its
      // children: the box fills it, or the inside stays as it was.
      RECT inside{};
      GetClientRect(box, &inside);
      FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(box, &TForm1::BoxProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Control(kSelContrast)) selContrastChange();
      return 0;
    case WM_TIMER:
      if (wParam == kSetContrastTimerId) SetContrastTimerTimer();
      return 0;
    case WM_SYSCOLORCHANGE:
      // A theme switched to or from high contrast while the window runs: the common
      // controls hear of it only from their parent, and every label is drawn anew.
      SendMessageW(Control(kSelContrast), WM_SYSCOLORCHANGE, wParam, lParam);
      InvalidateRect(window_, nullptr, TRUE);
      RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      // The pair that belongs together: text on the button face. A high-contrast theme
      // sets the window's text colour for a background of its own, which may be the
      // button face's (white on white, black on black).
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // As a dialog does: the focus comes back to the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) savedFocus_ = focus;
      } else if (!HIWORD(wParam)) {  // not while minimized
        HWND target = savedFocus_ && IsWindow(savedFocus_)
                          ? savedFocus_
                          : GetNextDlgTabItem(window_, nullptr, FALSE);
        if (target) SetFocus(target);
        KeepFocusOnAVisibleControl();
      }
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // The frame for the new DPI, as ApplyDpi will lay it out: Windows' linear guess
      // misses the non-client parts that do not scale.
      *reinterpret_cast<SIZE*>(lParam) = FrameSizeAt(static_cast<UINT>(wParam));
      return TRUE;
    }
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      FormClose();
      return 0;
    case WM_QUERYENDSESSION:
      // Only agreeing: another program may still cancel the shutdown, and a box here
      // would hold the shutdown screen. The close runs at WM_ENDSESSION.
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) EndSession();
      return 0;
    case WM_DESTROY:
      if (timerRunning_) KillTimer(window_, kSetContrastTimerId);
      timerRunning_ = false;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}
}  // namespace win32ui
