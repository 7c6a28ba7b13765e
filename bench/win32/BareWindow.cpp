// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for phone-contrast.exe's start-up: a window with the same thirteen
// controls, styles, fonts and resources, built the same way, and nothing else: no phone
// session, no settings file, no port list.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "win32/Dpi.h"
#include "win32/Layout.h"

namespace {

using namespace win32ui;

// With neither WS_THICKFRAME nor WS_MAXIMIZEBOX the user cannot resize the window, so the controls
// are placed once. The same value must go to CreateWindowExW and FrameSize, or the client area
// comes out the wrong size.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// A posted WM_CLOSE goes to DefWindowProcW, which destroys the window; WM_DESTROY then ends the
// message loop.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  // FindOwn in the bench looks for this class name; change both together.
  windowClass.lpszClassName = L"BarePhoneContrastForm";
  RegisterClassExW(&windowClass);
  // Made hidden and with no size, because WindowDpi needs a window before the real size can be
  // worked out.
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Bare window", kStyle, 100, 100,
                                0, 0, nullptr, nullptr, instance, nullptr);
  const UINT dpi = WindowDpi(window);
  const SIZE frame = FrameSize({Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)}, kStyle, 0, dpi);
  SetWindowPos(window, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER);
  // A negative height asks for character height, not cell height. Points become pixels by dpi /
  // 72: 8 points at 96 dpi would give -11.
  HFONT font = CreateFontW(-MulDiv(kWindowFontPoints, static_cast<int>(dpi), 72), 0, 0, 0,
                           FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           L"MS Sans Serif");
  HWND box = nullptr;
  // The kBoxContrast row must come before the rows marked inBox: until it is created box is null,
  // and a child window cannot be made without a parent.
  for (const ControlRow& row : Controls()) {
    const std::string text = row.caption;
    const std::wstring caption(text.begin(), text.end());
    const Place& p = row.place;
    const int width = row.sizedToText ? Scale(60, dpi) : Scale(p.width, dpi);
    HWND control = CreateWindowExW(row.exStyle, row.className, caption.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | row.style, Scale(p.left, dpi),
                                   Scale(p.top, dpi), width, Scale(p.height, dpi),
                                   row.inBox ? box : window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                   instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (row.id == kBoxContrast) box = control;
  }
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A message handled here, such as Tab moving the focus, must not be dispatched again.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
