// The window's start-up and close: the settings applied and stored, and the port list.
#include <windows.h>

#include <string>
#include <vector>

#include "settings/PortChoice.h"
#include "settings/SettingsFile.h"
#include "win32/AppFolder.h"
#include "win32/Dpi.h"
#include "win32/Form.h"
#include "win32/Placement.h"
#include "win32/Utf16.h"

namespace win32ui {
namespace {

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info))
    reinterpret_cast<std::vector<ScreenRect>*>(areas)->push_back(
        {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom});
  return TRUE;
}

std::vector<ScreenRect> WorkAreas() {
  std::vector<ScreenRect> areas;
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
  session_.FormCreate();
  LoadSettings();
}

void TForm1::LoadSettings() {
  const settings::AppSettings stored = settings::ReadSettings(SettingsPath());
  RECT frame{}, client{};
  GetWindowRect(window_, &frame);
  GetClientRect(window_, &client);
  POINT clientCorner{0, 0};
  ClientToScreen(window_, &clientCorner);
  const ScreenPoint place = PlaceWindow({stored.left, stored.top}, frame.right - frame.left,
                                        clientCorner.y - frame.top, WorkAreas());
  SetWindowPos(window_, nullptr, place.x, place.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // On a monitor of another DPI than the one the window was made on, it is laid out anew.
  if (const UINT dpi = WindowDpi(window_); dpi != dpi_) ApplyDpi(dpi);

  const WPARAM ticked = stored.autodetect ? BST_CHECKED : BST_UNCHECKED;
  SendMessageW(Control(kChkAutoDetect), BM_SETCHECK, ticked, 0);  // not a click: no refill
  FillPortList();
  HWND list = Control(kCmbCOMPort);
  const int index = settings::RememberedPortIndex(Entries(list), stored.portName);
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TForm1::FillPortList() {
  HWND list = Control(kCmbCOMPort);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> entries;
  if (SendMessageW(Control(kChkAutoDetect), BM_GETCHECK, 0, 0) == BST_CHECKED) {
    session_.Port().ListPorts(entries);
    if (entries.empty()) {
      // The box stays ticked: the next fill and the next start try detection again.
      const char* const text = "Autodetection of the COM ports was NOT sucessfull and turned off";
      // A start waiting for the phone lies beneath this click: its probes go on while
      // the box is up.
      if (session_.Busy())
        ShowMessageBeside(text);
      else
        ShowMessage(text);
      entries = settings::PlainPortList();
    }
  } else {
    entries = settings::PlainPortList();
  }
  for (const std::string& entry : entries)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void TForm1::chkAutoDetectClick() {
  FillPortList();
  SendMessageW(Control(kCmbCOMPort), CB_SETCURSEL, 0, 0);
}

void TForm1::SaveSettings() {
  settings::AppSettings values;
  const POINT corner = FramePosition(window_);
  values.top = corner.y;
  values.left = corner.x;
  values.autodetect = SendMessageW(Control(kChkAutoDetect), BM_GETCHECK, 0, 0) == BST_CHECKED;
  values.portName = settings::PortNameFromListText(PortListText());
  const std::string path = SettingsPath();
  if (!settings::WriteSettings(path, values)) ShowMessage(settings::CannotWriteMessage(path));
}

}  // namespace win32ui
