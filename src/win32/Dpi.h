#pragma once
// Pixels at the window's DPI. The per-monitor calls exist from Windows 10 (1607) on; on
// older systems the system DPI stands for every monitor.
#include <windows.h>

namespace win32ui {

inline constexpr UINT kDesignDpi = 96;  // the layout's pixels

inline int Scale(int designPixels, UINT dpi) {
  return MulDiv(designPixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

// The DPI of the monitor the window is on (the system DPI where that cannot be told).
UINT WindowDpi(HWND window);

// The frame size for a client area of the given size, at the given DPI.
SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace win32ui
