// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Seat.h"

namespace session {

// Default answers for a host that overrides nothing: notices go to stderr, pauses sleep, rendering
// and dispatching do nothing.
void Seat::Render(const WindowState&) {}

void Seat::Show(const Notice&) {}

void Seat::Notify(const Notice& notice) { Show(notice); }

void Seat::PauseWithEvents(protocol::Clock::time_point deadline) { protocol::SleepUntil(deadline); }

void Seat::DispatchEvents() {}

void Seat::Log(const std::string&) {}

void ShowCurrentError(Seat& seat) noexcept {
  // Anything thrown here must be caught: an exception leaving a noexcept function calls
  // std::terminate.
  try {
    seat.Show(CurrentErrorNotice());
  } catch (...) {
  }
}

}  // namespace session
