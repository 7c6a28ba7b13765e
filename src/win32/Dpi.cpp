// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/Dpi.h"

#include "win32/SystemLibrary.h"

namespace win32ui {
namespace {

// Looks the function up at run time, so the program still starts where user32 lacks it; the result
// is then null and callers must test it.
template <typename Function>
Function User32(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // Without a screen DC dpi stays 0, and the design's 96 is used, so callers never get 0.
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

}  // namespace

UINT MonitorDpi(HWND window) {
  // shcore.dll: Windows 8.1 and later. Effective DPI, the one the user's scale setting gives.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  // Loaded and looked up on the first call only, and never freed, so the kept pointer stays valid.
  static const HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
  static const auto getDpiForMonitor =
      shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                   reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
             : nullptr;
  UINT x = 0, y = 0;
  if (!getDpiForMonitor || !window) return 0;
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  return SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) ? x : 0;
}

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
  // 0 means not known here, whether the function is missing, the window null or the call failed;
  // each sends the search one step on, to the monitor and then the system DPI.
  UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
  if (dpi == 0) dpi = MonitorDpi(window);  // Windows 8.1: per monitor, but no per-window call
  return dpi != 0 ? dpi : SystemDpi();
}

SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32<AdjustFn>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  // The adjusted rectangle grows outwards from 0,0, so left and top turn negative: a client 300
  // wide with 8-pixel borders gives -8 to 308, a frame of 316.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace win32ui
