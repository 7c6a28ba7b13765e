#pragma once
// Where the window goes at start-up.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Enough of the title bar's width to take hold of it with the mouse.
inline constexpr int kGrabbableTitleWidth = 40;

// The stored frame position, unless the title bar of a frame of that size placed there
// would not lie on a screen, from top to bottom and with at least kGrabbableTitleWidth of
// its width (a monitor since removed or rearranged, a hand-edited file): then 100, 100,
// the position of a first start, where the user can see it and take hold of it.
QPoint PlaceWindow(QPoint stored, QSize frameSize, int titleBarHeight, const QList<QRect>& screens);
