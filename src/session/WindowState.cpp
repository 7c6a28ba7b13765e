// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/WindowState.h"

#include <cstdio>

namespace session {

// Derives button choice and display texts from plain values, keeping no state. Exit is tested
// before stop, so with both flags set the large button reads "exit servicemode".
LargeButton Covering(const WindowState& state) {
  if (state.exitShown) return LargeButton::ExitServicemode;
  if (state.stopShown) return LargeButton::Cancel;
  return LargeButton::StartServiceMode;
}

const char* Caption(LargeButton button) {
  switch (button) {
    case LargeButton::Cancel:
      return "cancel";
    case LargeButton::ExitServicemode:
      return "exit servicemode";
    case LargeButton::StartServiceMode:
      break;
  }
  return "start service mode";
}

std::string ContrastHex(int position) {
  char digits[16];
  // The width pads but never cuts: 10 gives 0x0A, 127 gives 0x7F, 256 gives 0x100.
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(position));
  return std::string("0x") + digits;
}

std::string ContrastCaption(int position) { return "contrast: " + ContrastHex(position); }

}  // namespace session
