// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls: made from the control table, then fonts, icons and places for
// the monitor's DPI, and labels as wide as their captions.
#include <windows.h>
#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "common/WinText.h"
#include "win32/Dpi.h"
#include "win32/Form.h"
#include "win32/Layout.h"
#include "win32/Resources.h"

namespace win32ui {
namespace {

HFONT CreateWindowFont(int points, UINT dpi) {
  // The layout was drawn for the 8-point bitmap font; above 96 dpi its TrueType successor
  // of the same metrics keeps the text sharp instead of picking a bitmap size.
  const wchar_t* face = dpi > kDesignDpi ? L"Microsoft Sans Serif" : L"MS Sans Serif";
  return CreateFontW(-MulDiv(points, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

}  // namespace

void TForm1::CreateControls() {
  HWND box = nullptr;
  for (const ControlRow& row : Controls()) {
    const std::wstring caption = wintext::Wide(row.caption);
    HWND control = CreateWindowExW(row.exStyle, row.className, caption.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | row.style, 0, 0, 0, 0,
                                   row.inBox ? box : window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                                   instance_, nullptr);
    if (!control) throw std::runtime_error("a control of the window cannot be created");
    if (row.id == kBoxContrast) {
      box = control;
      // A group box ignores its children's notifications: they go on to the window.
      SetWindowSubclass(box, &TForm1::BoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  // Later covers lie above earlier ones: "cancel" above "start service mode", and "exit
  // servicemode" above both, so whichever cover is shown is seen and takes the clicks.
  // Only the three buttons change place; the tab order of the rest stays creation order.
  const HWND start = Control(kCmdStartBoot), stop = Control(kCmdStop);
  const HWND exit = Control(kCmdExitServicemode);
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(exit, Control(kLblStatus), 0, 0, 0, 0, flags);
  SetWindowPos(stop, exit, 0, 0, 0, 0, flags);
  SetWindowPos(start, stop, 0, 0, 0, 0, flags);

  // A screen reader names a control without a caption of its own after the static text
  // just before it in the z-order (the reverse tab order); without one it said only
  // "combo box". The label is not shown: the list speaks for itself on screen.
  const HWND list = Control(kCmbCOMPort);
  const HWND label = CreateWindowExW(0, L"STATIC", L"COM port:", WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0,
                                     window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLblCOMPort)),
                                     instance_, nullptr);
  if (!label) throw std::runtime_error("a control of the window cannot be created");
  SetWindowPos(label, GetWindow(list, GW_HWNDPREV), 0, 0, 0, 0, flags);

  HWND slider = Control(kSelContrast);
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(slider, TBM_SETRANGEMAX, FALSE, app::kSliderMaximum);
  SendMessageW(slider, TBM_SETTICFREQ, app::kSliderTickEvery, 0);
  SendMessageW(slider, TBM_SETLINESIZE, 0, app::kSliderLineStep);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, app::kSliderPageStep);
  SendMessageW(slider, TBM_SETPOS, TRUE, 0);
  SendMessageW(Control(kCmbCOMPort), CB_SETMINVISIBLE, kComboVisibleItems, 0);
}

// Fonts, icons, every control's place and the window's size for the monitor's DPI; moved
// to the rectangle Windows suggests where it gives one, in one step, so the window never
// shows at one size in the other place.
void TForm1::ApplyDpi(UINT dpi, const RECT* suggested) {
  dpi_ = dpi;
  // The old fonts go only once no control uses them any more.
  const HFONT oldWindowFont = std::exchange(windowFont_, CreateWindowFont(kWindowFontPoints, dpi));
  const HFONT oldStatusFont = std::exchange(statusFont_, CreateWindowFont(kStatusFontPoints, dpi));
  for (const ControlRow& row : Controls()) {
    const HFONT font = row.id == kLblStatus ? statusFont_ : windowFont_;
    SendMessageW(Control(row.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  for (HFONT font : {oldWindowFont, oldStatusFont})
    if (font) DeleteObject(font);
  for (auto [icon, size, kind] : {std::tuple{&bigIcon_, 32, ICON_BIG},
                                  std::tuple{&smallIcon_, 16, ICON_SMALL}}) {
    HICON fresh = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                                Scale(size, dpi), Scale(size, dpi), 0));
    if (!fresh) continue;
    SendMessageW(window_, WM_SETICON, kind, reinterpret_cast<LPARAM>(fresh));
    if (*icon) DestroyIcon(*icon);
    *icon = fresh;
  }
  LayoutControls();
  if (suggested) {
    SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const SIZE frame = FrameSizeAt(dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void TForm1::LayoutControls() {
  for (const ControlRow& row : Controls()) {
    HWND control = Control(row.id);
    const Place& p = row.place;
    int height = Scale(p.height, dpi_);
    const int itemHeight = Scale(kComboItemHeight, dpi_);
    if (row.id == kCmbCOMPort) {
      // A combo box's own height is its dropped-down height; the closed box is as high
      // as its selection field plus the borders.
      SendMessageW(control, CB_SETITEMHEIGHT, 0, itemHeight);
      SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
      height = height + kComboVisibleItems * itemHeight + Scale(2, dpi_);
    }
    SetWindowPos(control, nullptr, Scale(p.left, dpi_), Scale(p.top, dpi_),
                 Scale(p.width, dpi_), height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (row.id == kCmbCOMPort) {
      // The borders do not scale as the field does: fit the field to the closed height
      // (the box reports its new height only after a change has settled).
      int field = itemHeight;
      for (int attempt = 0; attempt < 3; ++attempt) {
        RECT closed{};
        GetWindowRect(control, &closed);
        const int missing = Scale(p.height, dpi_) - (closed.bottom - closed.top);
        if (missing == 0) break;
        field += missing;
        SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
      }
    }
    if (row.sizedToText) SizeToText(row.id);
    if (row.id == kChkAutoDetect) FitCaptionLeftOfBox(control, p);
  }
}

// Where the window font is wider than the one the layout was drawn for, the caption
// would be cut: the check box then grows to the left, its box stays where it was.
void TForm1::FitCaptionLeftOfBox(HWND check, const Place& place) {
  const int length = GetWindowTextLengthW(check);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(check, text.data(), length + 1);
  SIZE extent{0, 0};
  if (HDC dc = GetDC(check)) {
    const HGDIOBJ old = SelectObject(dc, windowFont_);
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    SelectObject(dc, old);
    ReleaseDC(check, dc);
  }
  const int needed = extent.cx + Scale(kCheckBoxAndGap, dpi_);
  const int width = Scale(place.width, dpi_);
  if (needed <= width) return;
  const int right = Scale(place.left, dpi_) + width;
  SetWindowPos(check, nullptr, right - needed, Scale(place.top, dpi_), needed,
               Scale(place.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label is as wide as its text on one line.
void TForm1::SizeToText(ControlId id) {
  HWND label = Control(id);
  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(label, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  SIZE extent{0, 0};
  if (HDC dc = GetDC(label)) {
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  RECT rect{};
  GetWindowRect(label, &rect);
  SetWindowPos(label, nullptr, 0, 0, extent.cx, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::SetCaption(ControlId id, const std::string& text) {
  HWND label = Control(id);
  SetWindowTextW(label, wintext::Wide(text).c_str());
  SizeToText(id);
  // A label is drawn on its parent: what a longer text covered must go.
  InvalidateRect(GetParent(label), nullptr, TRUE);
}
}  // namespace win32ui
