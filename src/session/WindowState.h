// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a front-end shows of the phone session, as one plain value: the session changes it
// and hands it to its host to render, and a test compares it with a table.
#include <string>

namespace session {

struct WindowState {
  std::string status;            // the status line
  bool stopShown = false;        // "cancel" covers the large button
  bool exitShown = false;        // "exit servicemode" covers it (and lies above "cancel")
  // "start service mode" can be clicked or focused: not covered, and no start is still
  // unwinding beneath an uncovered button.
  bool startReachable = true;
  bool resetShown = false;
  bool saveShown = false;
  bool sliderEnabled = false;
  int sliderMaximum = 127;
  int sliderPosition = 0;
  std::string leftCaption = "blue";   // lblBlackBlue, the slider's low end
  std::string rightCaption = "white"; // lblWhite, its high end
  std::string contrastCaption = "contrast: 0x00";
  bool timerOn = false;          // the 120 ms contrast tick runs
  bool saving = false;           // a save is under way: it is finished before anything else
  bool operator==(const WindowState&) const = default;
};

enum class LargeButton { StartServiceMode, Cancel, ExitServicemode };

// Which caption the large button place shows: "exit servicemode" lies above "cancel",
// which lies above "start service mode".
LargeButton Covering(const WindowState& state);
const char* Caption(LargeButton button);

// "0x" and the position as at least two upper-case hex digits, as every text shows a
// contrast value.
std::string ContrastHex(int position);
// "contrast: " and ContrastHex.
std::string ContrastCaption(int position);

}  // namespace session
