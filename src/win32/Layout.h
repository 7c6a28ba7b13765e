// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls as the layout draws them: kind, style, parent, place at 96 dpi,
// caption and initial state, in creation order. Creation order is also the tab order;
// Form.cpp then raises "cancel" and "exit servicemode" above "start service mode".
#include <windows.h>

#include <span>

#include "win32/ControlIds.h"

namespace win32ui {

inline constexpr SIZE kClientSize{353, 216};

struct Place {
  int left, top, width, height;
};

struct ControlRow {
  ControlId id;
  const wchar_t* className;
  DWORD style;  // besides WS_CHILD | WS_CLIPSIBLINGS
  DWORD exStyle;
  bool inBox;  // a child of BoxContrast, placed in its client coordinates
  Place place;  // a label's width follows its text
  const char* caption;
  bool sizedToText;
};

std::span<const ControlRow> Controls();

// The drop-down list: the height of the closed box, of each item, and how many show.
inline constexpr int kComboHeight = 22;
inline constexpr int kComboItemHeight = 16;
inline constexpr int kComboVisibleItems = 8;

// A check box's square and the gap to its caption.
inline constexpr int kCheckBoxAndGap = 13 + 6;

// Fonts: "MS Sans Serif" 8 pt for the window, 10 pt for the status line.
inline constexpr int kWindowFontPoints = 8;
inline constexpr int kStatusFontPoints = 10;

}  // namespace win32ui
