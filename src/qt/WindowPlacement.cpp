/*
 * Checks a remembered window position against the screens in turn; the first that shows enough of
 * the title bar keeps it, and with no match, or no screens, a fixed position is used.
 */
#include "qt/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

// In 64 bits: a stored position comes from a text file and may lie near the int limits.
bool TitleBarOnScreen(QPoint position, QSize frame, int titleHeight, const QRect& screen) {
  const std::int64_t left = position.x(), top = position.y();
  const std::int64_t screenLeft = screen.x(), screenTop = screen.y();
  const std::int64_t screenRight = screenLeft + screen.width();
  const std::int64_t screenBottom = screenTop + screen.height();
  if (top < screenTop || top + titleHeight > screenBottom) return false;
  const std::int64_t overlap =
      std::min(left + frame.width(), screenRight) - std::max(left, screenLeft);
  // On a screen from 0 to 1920, an 800 wide frame at 1880 overlaps by 40 and passes; at 1881 it
  // fails. A frame narrower than 40 must fit whole.
  return overlap >= std::min<std::int64_t>(kGrabbableTitleWidth, frame.width());
}

}  // namespace

QPoint PlaceWindow(QPoint stored, QSize frameSize, int titleBarHeight, const QList<QRect>& screens) {
  for (const QRect& screen : screens) {
    if (TitleBarOnScreen(stored, frameSize, titleBarHeight, screen)) return stored;
  }
  return QPoint(100, 100);
}
