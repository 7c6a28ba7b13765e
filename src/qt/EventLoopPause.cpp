// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/EventLoopPause.h"

#include <QEventLoop>
#include <QTimer>

void WaitWithEvents(protocol::Clock::time_point deadline) {
  using namespace std::chrono;
  for (;;) {
    // Rounded up: a wait never ends before its deadline.
    const auto left = ceil<milliseconds>(deadline - protocol::Clock::now());
    if (left.count() <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(left.count()));
    // Returns early when the application quits; then the deadline is checked again.
    if (loop.exec() != 0) return;
  }
}
