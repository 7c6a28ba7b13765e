#pragma once
// Where the window goes at start-up. Pure: the monitors' work areas come in as data.
#include <vector>

namespace win32ui {

struct ScreenRect {
  long left, top, right, bottom;
};

struct ScreenPoint {
  long x, y;
  bool operator==(const ScreenPoint&) const = default;
};

// The least of the title bar that must lie on one monitor's work area for the user to
// grab it: this many pixels across (or the whole bar, if narrower), and half its height.
inline constexpr long kGrabbableWidth = 40;

// The stored frame position, unless the title bar of a frame placed there would not be
// grabbable on any work area (a monitor since removed, a hand-edited file): then 100, 100,
// the position of a first start.
ScreenPoint PlaceWindow(ScreenPoint stored, long frameWidth, long titleBarHeight,
                        const std::vector<ScreenRect>& workAreas);

}  // namespace win32ui
