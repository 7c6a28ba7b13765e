// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls by id (the application core's table), and the window's own ids.
#include "app/WindowControls.h"

namespace win32ui {

using ControlId = app::ControlId;
using enum app::ControlId;

// SetContrastTimer, a timer of the window.
inline constexpr unsigned kSetContrastTimerId = 1;

// The window class, for FindWindow.
inline constexpr const wchar_t* kWindowClassName = L"PhoneContrastForm";

}  // namespace win32ui
