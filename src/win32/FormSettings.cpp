// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start-up and close: what the application core decides, rendered (the
// window's place, the detection box, the port list), and the events forwarded to it.
#include <windows.h>

#include <string>
#include <vector>

#include "app/Placement.h"
#include "common/WinText.h"
#include "win32/Dpi.h"
#include "win32/Form.h"

namespace win32ui {
namespace {

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    reinterpret_cast<std::vector<app::Rect>*>(areas)->push_back(
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  return TRUE;
}

// The monitors' work areas: a title bar under the taskbar cannot be grabbed.
std::vector<app::Rect> WorkAreas() {
  std::vector<app::Rect> areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

std::vector<std::string> Entries(HWND list) {
  std::vector<std::string> entries;
  const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) entries.push_back(ComboText(list, i));
  return entries;
}

// The frame's top-left corner in screen pixels, also while the window is minimized.
POINT FramePosition(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (IsIconic(window) && GetWindowPlacement(window, &placement)) {
    // A minimized window's place is its normal one, in work area coordinates.
    POINT corner{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &info)) {
      corner.x += info.rcWork.left - info.rcMonitor.left;
      corner.y += info.rcWork.top - info.rcMonitor.top;
    }
    return corner;
  }
  RECT frame{};
  GetWindowRect(window, &frame);
  return {frame.left, frame.top};
}

}  // namespace

void TForm1::FormCreate() {
  LoadSettings();
}

void TForm1::LoadSettings() {
  const settings::AppSettings stored = core_.BeginStart();
  RECT frame{};
  GetWindowRect(window_, &frame);
  POINT clientCorner{0, 0};
  ClientToScreen(window_, &clientCorner);
  const app::Point place =
      app::PlaceWindow({stored.left, stored.top}, static_cast<int>(frame.right - frame.left),
                       static_cast<int>(clientCorner.y - frame.top), WorkAreas());
  SetWindowPos(window_, nullptr, place.x, place.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // On a monitor of another DPI than the one the window was made on, it is laid out anew.
  if (const UINT dpi = WindowDpi(window_); dpi != dpi_) ApplyDpi(dpi);

  const WPARAM ticked = stored.autodetect ? BST_CHECKED : BST_UNCHECKED;
  SendMessageW(Control(kChkAutoDetect), BM_SETCHECK, ticked, 0);  // not a click: no refill
  ShowPortList(core_.FinishStart());
}

void TForm1::ShowPortList(const app::PortListView& view) {
  HWND list = Control(kCmbCOMPort);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : view.entries)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wintext::Wide(entry).c_str()));
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(view.selected), 0);
}

bool TForm1::AutodetectTicked() const {
  return SendMessageW(Control(kChkAutoDetect), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::chkAutoDetectClick() { ShowPortList(core_.AutodetectClicked(AutodetectTicked())); }

void TForm1::cmbCOMPortDropDown() {
  const std::optional<app::PortListView> view =
      core_.DropDown(AutodetectTicked(), Entries(Control(kCmbCOMPort)), PortListText());
  if (view) ShowPortList(*view);
}

void TForm1::SaveSettings() {
  const POINT corner = FramePosition(window_);
  core_.SaveOnClose({static_cast<int>(corner.x), static_cast<int>(corner.y)}, AutodetectTicked(),
                    PortListText());
}

}  // namespace win32ui
