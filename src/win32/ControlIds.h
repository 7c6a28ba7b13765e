// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls by id, in the order they are created. The ids never change: the
// tests and anything that automates the window find the controls by them.
namespace win32ui {

// Above IDOK and IDCANCEL, which the dialog keys send.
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
  // No control of the window's table: the port list's label for screen readers, never
  // shown (the list's place needs no caption on screen).
  kLblCOMPort,
};

// SetContrastTimer, a timer of the window.
inline constexpr unsigned kSetContrastTimerId = 1;

// The window class, for FindWindow.
inline constexpr const wchar_t* kWindowClassName = L"PhoneContrastForm";

}  // namespace win32ui
