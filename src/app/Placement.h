// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the window goes at start-up, on plain rectangles: every window uses this rule, with
// the screens (or work areas) its platform knows.
#include <vector>

namespace app {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// Enough of the title bar's width to take hold of it with the mouse.
inline constexpr int kGrabbableTitleWidth = 40;

// The stored frame position, unless the title bar of a frame that wide placed there would
// not lie on a screen, from top to bottom and with at least kGrabbableTitleWidth of its
// width (a monitor since removed or rearranged, a hand-edited file): then 100, 100, the
// position of a first start, where the user can see it and take hold of it.
Point PlaceWindow(Point stored, int frameWidth, int titleBarHeight, const std::vector<Rect>& screens);

}  // namespace app
