/*
 * Runs PlaceWindow over a table of stored window positions and compares each result with the
 * expected one. A position that passes comes back unchanged; the others give (100, 100), even with
 * no screens.
 */
#include <gtest/gtest.h>

#include <climits>

#include "qt/WindowPlacement.h"

namespace {

// The title bar must lie on a screen, top to bottom, with at least 40 px of its width.
TEST(PlaceWindow, KeepsAPositionWhoseTitleBarCanBeGrabbedElseFirstStartPosition) {
  // The width decides the left-hand cases: at x = -321 the bar ends at -321 + 361 = 40, just
  // enough.
  const QSize frame(361, 245);
  const QList<QRect> one = {QRect(0, 0, 1920, 1080)};
  // A second monitor left of the primary one, a little higher.
  const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)};
  // Must stay an aggregate: brace initialization keeps the last row's temporary list, bound to
  // this reference, alive as long as the array.
  struct Case {
    const char* what;
    QPoint stored;
    const QList<QRect>& screens;
    QPoint placed;
  };
  // INT_MAX - 10 plus the width overflows an int, so that row catches plain int sums.
  const Case cases[] = {
      {"first start default", {100, 100}, one, {100, 100}},
      {"inside", {800, 400}, one, {800, 400}},
      {"40 px of the title bar left of the right edge", {1880, 400}, one, {1880, 400}},
      {"39 px of it", {1881, 400}, one, {100, 100}},
      {"title bar just below the top", {10, 0}, one, {10, 0}},
      {"title bar one pixel above the top", {10, -1}, one, {100, 100}},
      {"title bar above the top, frame reaching down", {10, -200}, one, {100, 100}},
      {"title bar on the last rows of the screen", {10, 1060}, one, {10, 1060}},
      {"title bar cut by the bottom edge", {10, 1061}, one, {100, 100}},
      {"right of every screen", {1920, 400}, one, {100, 100}},
      {"below every screen", {40, 1080}, one, {100, 100}},
      {"left of every screen", {-361, 40}, one, {100, 100}},
      {"touching the left edge by one pixel", {-360, 40}, one, {100, 100}},
      {"40 px right of the left edge", {-321, 40}, one, {-321, 40}},
      {"on the left monitor", {-1000, -150}, two, {-1000, -150}},
      {"the left monitor unplugged", {-1000, -150}, one, {100, 100}},
      {"in the gap above the primary screen", {500, -600}, two, {100, 100}},
      {"far out near the int limit", {INT_MAX - 10, INT_MAX - 10}, one, {100, 100}},
      {"far out near the negative limit", {INT_MIN, INT_MIN}, one, {100, 100}},
      {"no screens known", {800, 400}, QList<QRect>(), {100, 100}},
  };
  // With a bar height of 20, y = 1060 ends exactly at 1080. EXPECT_EQ lets later rows run after a
  // failure.
  for (const Case& c : cases) EXPECT_EQ(PlaceWindow(c.stored, frame, 20, c.screens), c.placed) << c.what;
}

}  // namespace
