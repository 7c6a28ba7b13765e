// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Seat.h"

#include <cstdio>

namespace session {

void Seat::Render(const WindowState&) {}

void Seat::Show(const Notice& notice) {
  if (notice.caption.empty())
    std::fprintf(stderr, "%s\n", notice.text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", notice.caption.c_str(), notice.text.c_str());
}

void Seat::PauseWithEvents(protocol::Clock::time_point deadline) { protocol::SleepUntil(deadline); }

void Seat::DispatchEvents() {}

void Seat::Log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void ShowCurrentError(Seat& seat) noexcept {
  try {
    seat.Show(CurrentErrorNotice());
  } catch (...) {
  }
}

}  // namespace session
