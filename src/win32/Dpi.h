// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pixels at the window's DPI. GetDpiForWindow exists from Windows 10 (1607) on; Windows
// 8.1 tells a monitor's DPI through shcore.dll; older systems have the system DPI alone.
#include <windows.h>

namespace win32ui {

inline constexpr UINT kDesignDpi = 96;  // the layout's pixels

inline int Scale(int designPixels, UINT dpi) {
  return MulDiv(designPixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

// The DPI of the monitor the window is on (the system DPI where that cannot be told).
UINT WindowDpi(HWND window);
// The effective DPI of the window's monitor through shcore.dll, 0 where that is missing:
// what WindowDpi falls back to on Windows 8.1.
UINT MonitorDpi(HWND window);

// The frame size for a client area of the given size, at the given DPI.
SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace win32ui
