#pragma once
// Where the window goes at start-up.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The stored frame position, unless a frame of that size placed there would lie on none
// of the screens (a monitor since removed, a hand-edited file): then 100, 100, the
// position of a first start, where the user can see it.
QPoint PlaceWindow(QPoint stored, QSize frameSize, const QList<QRect>& screens);
