// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a control's own class and style say of it, for the focus and the dialog keys.
#include <windows.h>

namespace win32ui {

// Shown and enabled by its own style, whether or not the window is on the screen yet.
inline bool Usable(HWND control) {
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

inline bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"BUTTON") == 0 &&
         (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
}

}  // namespace win32ui
