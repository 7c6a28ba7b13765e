// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's thirteen controls as every window draws them: id, name, kind, place at
// 96 dpi, caption and initial state, in creation order (also the tab order). A window
// adds only what its toolkit needs (classes, styles, fonts); what the user sees comes
// from here.
#include <span>

namespace app {

// The controls' ids. They never change: tests and anything that automates the window find
// the controls by them. Above IDOK and IDCANCEL, which the Windows dialog keys send.
enum ControlId : int {
  kLblStatus = 1001,
  kCmdStartBoot,
  kCmdStop,
  kCmdExitServicemode,
  kBoxContrast,
  kLblBlackBlue,  // in BoxContrast
  kLblWhite,      // in BoxContrast
  kLblContrast,   // in BoxContrast
  kSelContrast,   // in BoxContrast
  kCmdReset,      // in BoxContrast
  kCmdSave,       // in BoxContrast
  kCmbCOMPort,
  kChkAutoDetect,
  // No control of the table: the port list's label for screen readers, never shown (the
  // list's place needs no caption on screen).
  kLblCOMPort,
};

enum class ControlKind { Label, Button, GroupBox, Slider, ComboBox, CheckBox };

struct Size {
  int width, height;
};

struct Place {
  int left, top, width, height;
};

struct ControlEntry {
  ControlId id;
  const char* name;  // the control's name, which the windows' code and tests use
  ControlKind kind;
  bool inBox;   // a child of BoxContrast, placed in its client coordinates
  Place place;  // a label's width follows its text (the width here is 0)
  const char* caption;
  bool shown;    // at first
  bool enabled;  // at first
};

// The window's client area at 96 dpi; it never changes size.
inline constexpr Size kClientSize{353, 216};

// The drop-down list shows this many items when open.
inline constexpr int kComboVisibleItems = 8;

// The slider at first: 0..127, a tick below every 8, the arrow keys move 1, the page keys 2.
inline constexpr int kSliderMaximum = 127;
inline constexpr int kSliderTickEvery = 8;
inline constexpr int kSliderLineStep = 1;
inline constexpr int kSliderPageStep = 2;

// The controls in creation order. Later covers lie above earlier ones: "cancel" above
// "start service mode", "exit servicemode" above both.
std::span<const ControlEntry> WindowControls();

// The row of one control.
const ControlEntry& WindowControl(ControlId id);

}  // namespace app
