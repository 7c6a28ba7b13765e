// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waits on a monotonic clock. The session's host decides what a wait does meanwhile (a
// window dispatches its events, a console sleeps); the protocol only passes deadlines.
#include <chrono>
#include <functional>

namespace protocol {

using Clock = std::chrono::steady_clock;
// Returns at the deadline, having kept its host alive meanwhile.
using Wait = std::function<void(Clock::time_point deadline)>;

// Sleeps until the deadline, dispatching nothing: the wait of a host without events.
void SleepUntil(Clock::time_point deadline);

}  // namespace protocol
