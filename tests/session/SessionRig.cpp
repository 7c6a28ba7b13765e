// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

void RigSeat::Render(const session::WindowState& next) {
  // Only adjacent repeats collapse; a status that returns after a different one is recorded again.
  if (statuses.empty() || statuses.back() != next.status) statuses.push_back(next.status);
  state = next;
}

void RigSeat::PauseWithEvents(protocol::Clock::time_point deadline) {
  // The cast truncates toward zero, so 9.9 ms left is recorded as 9.
  waitMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - protocol::Clock::now()).count());
  if (clock) clock->Advance(waitMs.back());
  if (onWait) onWait();
}

SessionRig::SessionRig() {
  Connect(driver, phone);
  seat.clock = &driver;
}

void SessionRig::DuringAnExchange(const std::function<void()>& act) {
  bool acted = false;
  seat.onWait = [&] {
    // The flag is set before act runs, so waits inside act return here instead of re-entering it.
    if (std::exchange(acted, true)) return;
    act();
  };
  session.ContrastTick();
  // The lambda refers to this call's locals and must not outlive it.
  seat.onWait = nullptr;
  if (!acted) ADD_FAILURE() << "no exchange went out: the slider's value was sent already";
}

std::vector<std::string> SessionRig::FramesSince(std::size_t mark) const {
  // Needs mark no greater than the current size; an equal one gives an empty list.
  return {phone.received.begin() + static_cast<std::ptrdiff_t>(mark), phone.received.end()};
}
