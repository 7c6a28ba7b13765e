// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A phone session over the scripted driver and phone, hosted by a seat that records what
// a window would show and lets a test act inside any wait, as a user or the system would.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeSerialDriver.h"
#include "FrameLines.h"
#include "RecordingSeat.h"
#include "ScriptedPhone.h"
#include "session/PhoneSession.h"

class RigSeat : public RecordingSeat {
 public:
  void Render(const session::WindowState& state) override;
  // Returns at once, having moved the driver's virtual clock on by the wait.
  void PauseWithEvents(protocol::Clock::time_point deadline) override;
  void DispatchEvents() override {
    ++dispatches;
    if (onDispatch) onDispatch();
  }

  session::WindowState state;
  std::vector<std::string> statuses;  // each new status line, in order
  std::vector<long long> waitMs;
  std::function<void()> onWait;
  int dispatches = 0;
  std::function<void()> onDispatch;
  FakeSerialDriver* clock = nullptr;
};

struct SessionRig {
  SessionRig();
  // The frames the phone received since the mark.
  std::vector<std::string> FramesSince(std::size_t mark) const;
  // Starts on COM1 and returns when the start has ended.
  void Start() { session.Start("COM1"); }
  // The contrast timer's tick sends the slider's value; act runs inside that exchange's
  // pause, with the frame out and its reply awaited: an exchange under way, as a user's
  // click or a close meets it.
  void DuringAnExchange(const std::function<void()>& act);

  FakeSerialDriver driver;
  ScriptedPhone phone;
  RigSeat seat;
  session::PhoneSession session{seat, driver};
};
