// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Pause.h"

#include <thread>

namespace protocol {

// Blocks the calling thread; a deadline already past returns at once.
void SleepUntil(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }

}  // namespace protocol
