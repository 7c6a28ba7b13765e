// SPDX-License-Identifier: GPL-3.0-or-later
// The window moving to a monitor of another DPI, in this process: what it answers when
// Windows asks its size for the new DPI, and where it lies once moved. Wine sends these
// messages itself only where it has monitors of several DPIs; the test sends them as
// Windows would.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "win32/Dpi.h"
#include "win32/Form.h"

namespace {

std::vector<LONG> Rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Left, top, width and height in the parent's client area.
std::vector<LONG> PlaceInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

SIZE Frame(HWND window, SIZE client, UINT dpi) {
  RECT r{0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

TEST(FormDpi, NewMonitorsDpiTakesTheSuggestedRectangleAndScalesEveryPlace) {
  win32ui::TForm1 form(GetModuleHandleW(nullptr));
  const HWND window = form.Handle();
  const struct {
    UINT dpi;
    SIZE client;
    std::vector<LONG> start;  // left, top, width, height
  } cases[] = {
      {192, {706, 432}, {16, 112, 674, 82}},
      {144, {530, 324}, {12, 84, 506, 62}},
      {96, {353, 216}, {8, 56, 337, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    SIZE asked{0, 0};
    EXPECT_TRUE(SendMessageW(window, WM_GETDPISCALEDSIZE, c.dpi, reinterpret_cast<LPARAM>(&asked)));
    const SIZE frame = Frame(window, c.client, c.dpi);
    EXPECT_EQ(asked.cx, frame.cx);
    EXPECT_EQ(asked.cy, frame.cy);

    const RECT suggested{300, 200, 300 + frame.cx, 200 + frame.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    // The client area is not checked: Wine keeps this window's frame at its own DPI,
    // where Windows scales the frame with the monitor's.
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(Rect(placed), Rect(suggested));
    EXPECT_EQ(PlaceInParent(form.Control(win32ui::kCmdStartBoot)), c.start);
  }
}

// Windows 8.1 has no GetDpiForWindow: the monitor's DPI through shcore.dll stands in.
TEST(FormDpi, MonitorDpiAgreesWithTheWindowsDpi) {
  win32ui::TForm1 form(GetModuleHandleW(nullptr));
  EXPECT_EQ(win32ui::MonitorDpi(form.Handle()), GetDpiForWindow(form.Handle()));
}
