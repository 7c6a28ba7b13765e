#include "win32/Placement.h"

#include <algorithm>
#include <cstdint>

namespace win32ui {
namespace {

// In 64 bits: a stored position comes from a text file and may lie near the int limits.
std::int64_t Overlap(std::int64_t a1, std::int64_t a2, std::int64_t b1, std::int64_t b2) {
  return std::max<std::int64_t>(0, std::min(a2, b2) - std::max(a1, b1));
}

}  // namespace

ScreenPoint PlaceWindow(ScreenPoint stored, long frameWidth, long titleBarHeight,
                        const std::vector<ScreenRect>& workAreas) {
  const std::int64_t left = stored.x, top = stored.y;
  const std::int64_t needWidth = std::min<std::int64_t>(kGrabbableWidth, frameWidth);
  const std::int64_t needHeight = std::max<std::int64_t>(1, titleBarHeight / 2);
  for (const ScreenRect& area : workAreas) {
    if (Overlap(left, left + frameWidth, area.left, area.right) >= needWidth &&
        Overlap(top, top + titleBarHeight, area.top, area.bottom) >= needHeight)
      return stored;
  }
  return {100, 100};
}

}  // namespace win32ui
