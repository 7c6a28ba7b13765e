// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/Layout.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

namespace win32ui {
namespace {

constexpr DWORD kLabel = SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // one line, text as it is
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Starts as a BUTTON, the class that push buttons, group boxes and check boxes share, so only the
// other kinds replace className.
ControlRow RowOf(const app::ControlEntry& entry) {
  ControlRow row{entry.id, L"BUTTON", 0, 0, entry.inBox, entry.place, entry.caption, false};
  switch (entry.kind) {
    case app::ControlKind::Label:
      row.className = L"STATIC";
      row.style = kLabel;
      row.sizedToText = true;
      break;
    case app::ControlKind::Button:
      row.style = kButton;
      break;
    case app::ControlKind::GroupBox:
      // A container, as its controls' parent: WS_EX_CONTROLPARENT takes Tab into it.
      row.style = BS_GROUPBOX | WS_CLIPCHILDREN;
      row.exStyle = WS_EX_CONTROLPARENT;
      break;
    case app::ControlKind::Slider:
      // InitCommonControlsEx registers this class under ICC_BAR_CLASSES and must run before the
      // slider is created.
      row.className = TRACKBAR_CLASSW;
      row.style = TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP;
      break;
    case app::ControlKind::ComboBox:
      row.className = L"COMBOBOX";
      row.style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
      break;
    case app::ControlKind::CheckBox:
      row.style = BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP;  // the caption left of the box
      break;
  }
  // Comes after the switch, whose cases assign style outright and would drop these bits.
  if (entry.shown) row.style |= WS_VISIBLE;
  if (!entry.enabled) row.style |= WS_DISABLED;
  return row;
}

using Rows = std::array<ControlRow, 13>;

Rows MakeRows() {
  const auto entries = app::WindowControls();
  Rows rows{};
  // transform does not check the room in rows: the table may hold at most 13 entries, and fewer
  // would leave zeroed rows with a null className.
  std::transform(entries.begin(), entries.end(), rows.begin(), RowOf);
  return rows;
}

}  // namespace

// The rows are built on the first call and kept until the program ends, so the returned span stays
// valid.
std::span<const ControlRow> Controls() {
  static const Rows rows = MakeRows();
  return rows;
}

}  // namespace win32ui
