#include <gtest/gtest.h>

#include <climits>

#include "qt/WindowPlacement.h"

namespace {

TEST(PlaceWindow, KeepsAPositionOnAScreenElseFirstStartPosition) {
  const QSize frame(361, 245);
  const QList<QRect> one = {QRect(0, 0, 1920, 1080)};
  // A second monitor left of the primary one, a little higher.
  const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)};
  struct Case {
    const char* what;
    QPoint stored;
    const QList<QRect>& screens;
    QPoint placed;
  };
  const Case cases[] = {
      {"first start default", {100, 100}, one, {100, 100}},
      {"inside", {800, 400}, one, {800, 400}},
      {"partly beyond the right edge", {1900, 400}, one, {1900, 400}},
      {"partly above the top", {10, -200}, one, {10, -200}},
      {"right of every screen", {1920, 400}, one, {100, 100}},
      {"below every screen", {40, 1080}, one, {100, 100}},
      {"left of every screen", {-361, 40}, one, {100, 100}},
      {"touching the left edge by one pixel", {-360, 40}, one, {-360, 40}},
      {"on the left monitor", {-1000, -150}, two, {-1000, -150}},
      {"the left monitor unplugged", {-1000, -150}, one, {100, 100}},
      {"in the gap above the primary screen", {500, -600}, two, {100, 100}},
      {"far out near the int limit", {INT_MAX - 10, INT_MAX - 10}, one, {100, 100}},
      {"far out near the negative limit", {INT_MIN, INT_MIN}, one, {100, 100}},
      {"no screens known", {800, 400}, QList<QRect>(), {100, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceWindow(c.stored, frame, c.screens), c.placed) << c.what;
}

}  // namespace
