// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The yardstick for the Qt window's start-up: a window with the same thirteen controls and timer,
// places, captions, font and icon, and nothing else: no phone session, no settings file,
// no port list, no application core.
class QWidget;

namespace bench {

// A new top-level window, not yet shown; the caller owns it.
QWidget* MakeBareQtWindow();

}  // namespace bench
