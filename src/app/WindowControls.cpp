// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowControls.h"

#include <array>
#include <stdexcept>

namespace app {
namespace {

using enum ControlKind;

// The three buttons of the large place share it: whichever the session shows covers the
// others.
constexpr Place kLargeButton{8, 56, 337, 41};

// The count of 13 must grow with the rows: a row too many does not compile, one too few leaves a
// blank row at the end with a null name. The six rows with inBox set are placed from the corner of
// BoxContrast, so lblBlackBlue at 8, 30 in a box at 8, 104 lies at 16, 134 in the window.
constexpr std::array<ControlEntry, 13> kControls{{
    {kLblStatus, "lblStatus", Label, false, {8, 192, 0, 16}, "", true, true},
    {kCmdStartBoot, "cmdStartBoot", Button, false, kLargeButton, "start service mode", true, true},
    {kCmdStop, "cmdStop", Button, false, kLargeButton, "cancel", false, true},
    {kCmdExitServicemode, "cmdExitServicemode", Button, false, kLargeButton, "exit servicemode",
     false, true},
    {kBoxContrast, "BoxContrast", GroupBox, false, {8, 104, 337, 81}, "contrast", true, true},
    {kLblBlackBlue, "lblBlackBlue", Label, true, {8, 30, 0, 13}, "blue", true, true},
    {kLblWhite, "lblWhite", Label, true, {296, 30, 0, 13}, "white", true, true},
    {kLblContrast, "lblContrast", Label, true, {8, 56, 0, 13}, "contrast: 0x00", true, true},
    {kSelContrast, "selContrast", Slider, true, {34, 24, 263, 25}, "", true, false},
    {kCmdReset, "cmdReset", Button, true, {224, 56, 49, 17}, "reset", false, true},
    {kCmdSave, "cmdSave", Button, true, {280, 56, 49, 17}, "save", false, true},
    {kCmbCOMPort, "cmbCOMPort", ComboBox, false, {8, 8, 337, 22}, "", true, true},
    {kChkAutoDetect, "chkAutoDetect", CheckBox, false, {216, 32, 129, 17}, "auto detect COM Ports",
     true, true},
}};

}  // namespace

std::span<const ControlEntry> WindowControls() { return kControls; }

// Searches the rows one by one. The reference points into the constant table, so it stays valid
// for the whole run.
const ControlEntry& WindowControl(ControlId id) {
  for (const ControlEntry& entry : kControls)
    if (entry.id == id) return entry;
  // kLblCOMPort ends here too: it is a ControlId without a row.
  throw std::out_of_range("no control of the window has this id");
}

}  // namespace app
