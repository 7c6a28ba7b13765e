// Where the window goes at start-up: the stored place, unless its title bar could not be
// grabbed on any monitor's work area.
#include <gtest/gtest.h>

#include "win32/Placement.h"

namespace {

using win32ui::PlaceWindow;
using win32ui::ScreenPoint;
using win32ui::ScreenRect;

constexpr long kWidth = 359, kTitle = 23;
const std::vector<ScreenRect> kOne{{0, 0, 1280, 984}};  // a screen less a taskbar at the bottom
// A second monitor left of the first, higher up.
const std::vector<ScreenRect> kTwo{{0, 0, 1280, 984}, {-1920, -200, 0, 880}};

TEST(PlaceWindow, KeepsAGrabbableTitleBarElseGoesTo100) {
  const struct {
    const char* what;
    const std::vector<ScreenRect>& areas;
    ScreenPoint stored;
    ScreenPoint placed;
  } cases[] = {
      {"on the screen", kOne, {300, 200}, {300, 200}},
      {"at the screen's corner", kOne, {0, 0}, {0, 0}},
      {"partly off the right edge, 40 px left", kOne, {1240, 200}, {1240, 200}},
      {"39 px left: too little to grab", kOne, {1241, 200}, {100, 100}},
      {"left of the screen, 40 px of the bar on it", kOne, {40 - kWidth, 200}, {40 - kWidth, 200}},
      {"half the bar's height below the top", kOne, {300, -kTitle / 2 - 1}, {300, -kTitle / 2 - 1}},
      {"the bar above the screen", kOne, {300, -kTitle + 2}, {100, 100}},
      {"the bar under the taskbar", kOne, {300, 980}, {100, 100}},
      {"on a monitor since removed", kOne, {-1000, 100}, {100, 100}},
      {"on the second monitor", kTwo, {-1000, -150}, {-1000, -150}},
      {"between the monitors' tops", kTwo, {-100, -150}, {-100, -150}},
      {"near the int limits", kOne, {2147483000L, 2147483000L}, {100, 100}},
      {"no monitor known", {}, {300, 200}, {100, 100}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceWindow(c.stored, kWidth, kTitle, c.areas), c.placed) << c.what;
}

}  // namespace
