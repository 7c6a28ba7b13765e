// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Placement.h"

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

// In 64 bits: a stored position comes from a text file and may lie near the int limits.
bool TitleBarOnScreen(Point position, int frameWidth, int titleHeight, const Rect& screen) {
  const std::int64_t left = position.x, top = position.y;
  const std::int64_t screenLeft = screen.left, screenTop = screen.top;
  const std::int64_t screenRight = screenLeft + screen.width;
  const std::int64_t screenBottom = screenTop + screen.height;
  if (top < screenTop || top + titleHeight > screenBottom) return false;
  const std::int64_t overlap = std::min(left + frameWidth, screenRight) - std::max(left, screenLeft);
  return overlap >= std::min<std::int64_t>(kGrabbableTitleWidth, frameWidth);
}

}  // namespace

Point PlaceWindow(Point stored, int frameWidth, int titleBarHeight, const std::vector<Rect>& screens) {
  for (const Rect& screen : screens) {
    if (TitleBarOnScreen(stored, frameWidth, titleBarHeight, screen)) return stored;
  }
  return {100, 100};
}

}  // namespace app
