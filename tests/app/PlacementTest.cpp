// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window goes at start-up: the title bar must lie on a screen, top to bottom,
// with at least 40 px of its width.
#include <gtest/gtest.h>

#include <climits>

#include "app/Placement.h"

namespace {

using app::PlaceWindow;
using app::Point;
using app::Rect;

TEST(PlaceWindow, KeepsAPositionWhoseTitleBarCanBeGrabbedElseFirstStartPosition) {
  const int width = 361, title = 20;
  const std::vector<Rect> one = {{0, 0, 1920, 1080}};
  // A second monitor left of the primary one, a little higher.
  const std::vector<Rect> two = {{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}};
  // A work area: the screen less a taskbar at the bottom.
  const std::vector<Rect> work = {{0, 0, 1280, 984}};
  const std::vector<Rect> none;
  const struct {
    const char* what;
    Point stored;
    const std::vector<Rect>& screens;
    Point placed;
  } cases[] = {
      {"first start default", {100, 100}, one, {100, 100}},
      {"inside", {800, 400}, one, {800, 400}},
      {"40 px of the title bar left of the right edge", {1880, 400}, one, {1880, 400}},
      {"39 px of it", {1881, 400}, one, {100, 100}},
      {"title bar just below the top", {10, 0}, one, {10, 0}},
      {"title bar one pixel above the top", {10, -1}, one, {100, 100}},
      {"half the title bar above the top", {10, -title / 2}, one, {100, 100}},
      {"title bar above the top, frame reaching down", {10, -200}, one, {100, 100}},
      {"title bar on the last rows of the screen", {10, 1060}, one, {10, 1060}},
      {"title bar cut by the bottom edge", {10, 1061}, one, {100, 100}},
      {"title bar half under the taskbar", {300, 974}, work, {100, 100}},
      {"right of every screen", {1920, 400}, one, {100, 100}},
      {"below every screen", {40, 1080}, one, {100, 100}},
      {"left of every screen", {-361, 40}, one, {100, 100}},
      {"touching the left edge by one pixel", {-360, 40}, one, {100, 100}},
      {"40 px right of the left edge", {-321, 40}, one, {-321, 40}},
      {"on the left monitor", {-1000, -150}, two, {-1000, -150}},
      {"across both monitors, bar on the left one", {-100, -150}, two, {-100, -150}},
      {"the left monitor unplugged", {-1000, -150}, one, {100, 100}},
      {"in the gap above the primary screen", {500, -600}, two, {100, 100}},
      {"far out near the int limit", {INT_MAX - 10, INT_MAX - 10}, one, {100, 100}},
      {"far out near the negative limit", {INT_MIN, INT_MIN}, one, {100, 100}},
      {"no screens known", {800, 400}, none, {100, 100}},
  };
  for (const auto& c : cases) {
    const Point placed = PlaceWindow(c.stored, width, title, c.screens);
    EXPECT_EQ(placed, c.placed) << c.what << ": " << placed.x << ", " << placed.y;
  }
}

// A frame narrower than 40 px needs its whole width on the screen.
TEST(PlaceWindow, ANarrowFrameNeedsItsWholeWidth) {
  const std::vector<Rect> one = {{0, 0, 1920, 1080}};
  EXPECT_EQ(PlaceWindow({1890, 10}, 30, 20, one), (Point{1890, 10}));
  EXPECT_EQ(PlaceWindow({1891, 10}, 30, 20, one), (Point{100, 100}));
}

}  // namespace
