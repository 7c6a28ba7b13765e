#include "qt/WindowPlacement.h"

#include <cstdint>

namespace {

// In 64 bits: a stored position comes from a text file and may lie near the int limits.
bool Overlaps(QPoint position, QSize size, const QRect& screen) {
  const std::int64_t left = position.x(), top = position.y();
  const std::int64_t right = left + size.width(), bottom = top + size.height();
  const std::int64_t screenRight = std::int64_t{screen.x()} + screen.width();
  const std::int64_t screenBottom = std::int64_t{screen.y()} + screen.height();
  return left < screenRight && screen.x() < right && top < screenBottom && screen.y() < bottom;
}

}  // namespace

QPoint PlaceWindow(QPoint stored, QSize frameSize, const QList<QRect>& screens) {
  for (const QRect& screen : screens) {
    if (Overlaps(stored, frameSize, screen)) return stored;
  }
  return QPoint(100, 100);
}
