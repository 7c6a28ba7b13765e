// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's wait: sleeps in a nested event loop until the deadline, dispatching the
// window's events as they come, and burns no CPU in between.
#include "protocol/Pause.h"

void WaitWithEvents(protocol::Clock::time_point deadline);
