// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls as the layout draws them: the application core's table, each row
// with its Win32 class and styles, in creation order. Creation order is also the tab
// order; FormControls.cpp then raises "cancel" and "exit servicemode" above "start service mode".
#include <windows.h>

#include <span>

#include "app/WindowControls.h"
#include "win32/ControlIds.h"

namespace win32ui {

inline constexpr SIZE kClientSize{app::kClientSize.width, app::kClientSize.height};

using Place = app::Place;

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

// The drop-down list: the height of each item (the closed box is as high as its place),
// and how many show.
inline constexpr int kComboItemHeight = 16;
using app::kComboVisibleItems;

// A check box's square and the gap to its caption.
inline constexpr int kCheckBoxAndGap = 13 + 6;

// Fonts: "MS Sans Serif" 8 pt for the window, 10 pt for the status line.
inline constexpr int kWindowFontPoints = 8;
inline constexpr int kStatusFontPoints = 10;

}  // namespace win32ui
