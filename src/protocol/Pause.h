#pragma once
// Waits that keep the window alive: pending events are dispatched until the deadline.
// The window installs an event-loop wait; the Qt-free core sleeps; tests install their
// own to act "during" a pause without waiting for real time.
#include <chrono>
#include <cstdint>
#include <functional>

namespace protocol {

using Clock = std::chrono::steady_clock;
using WaitHook = std::function<void(Clock::time_point deadline)>;

// Dispatches pending events until ms milliseconds from now have passed.
void PauseWithEvents(std::uint32_t ms);
// Dispatches pending events until the deadline.
void WaitUntil(Clock::time_point deadline);

// Replaces the wait; returns the previous one. An empty hook restores the plain sleep.
WaitHook SetWaitHook(WaitHook hook);

}  // namespace protocol
