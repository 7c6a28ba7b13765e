// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/Layout.h"

#include <commctrl.h>

#include <array>

namespace win32ui {
namespace {

constexpr DWORD kLabel = SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // one line, text as it is
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

const std::array<ControlRow, 13> kControls{{
    {kLblStatus, L"STATIC", kLabel | WS_VISIBLE, 0, false, {8, 192, 0, 16}, "", true},
    {kCmdStartBoot, L"BUTTON", kButton | WS_VISIBLE, 0, false, {8, 56, 337, 41},
     "start service mode", false},
    {kCmdStop, L"BUTTON", kButton, 0, false, {8, 56, 337, 41}, "cancel", false},
    {kCmdExitServicemode, L"BUTTON", kButton, 0, false, {8, 56, 337, 41}, "exit servicemode",
     false},
    // A container, as its controls' parent: WS_EX_CONTROLPARENT takes Tab into it.
    {kBoxContrast, L"BUTTON", BS_GROUPBOX | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
     false, {8, 104, 337, 81}, "contrast", false},
    {kLblBlackBlue, L"STATIC", kLabel | WS_VISIBLE, 0, true, {8, 30, 0, 13}, "blue", true},
    {kLblWhite, L"STATIC", kLabel | WS_VISIBLE, 0, true, {296, 30, 0, 13}, "white", true},
    {kLblContrast, L"STATIC", kLabel | WS_VISIBLE, 0, true, {8, 56, 0, 13}, "contrast: 0x00",
     true},
    {kSelContrast, TRACKBAR_CLASSW,
     TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 0, true,
     {34, 24, 263, 25}, "", false},
    {kCmdReset, L"BUTTON", kButton, 0, true, {224, 56, 49, 17}, "reset", false},
    {kCmdSave, L"BUTTON", kButton, 0, true, {280, 56, 49, 17}, "save", false},
    {kCmbCOMPort, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, false,
     {8, 8, 337, kComboHeight}, "", false},
    // The caption stands left of the box.
    {kChkAutoDetect, L"BUTTON", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP | WS_VISIBLE, 0,
     false, {216, 32, 129, 17}, "auto detect COM Ports", false},
}};

}  // namespace

std::span<const ControlRow> Controls() { return kControls; }

}  // namespace win32ui
