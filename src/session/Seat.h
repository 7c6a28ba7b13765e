// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one interface through which the phone session talks to whatever hosts it: a window
// or a console. Every call has a default answer, so a host implements only what it
// needs (a console renders no buttons).
#include <string>

#include "protocol/Pause.h"
#include "session/Notice.h"
#include "session/WindowState.h"

namespace session {

class Seat {
 public:
  virtual ~Seat() = default;

  // The session's state changed; show it.
  virtual void Render(const WindowState& state);
  // A modal message box; returns once the user has dismissed it. Every message of the
  // program comes through here.
  virtual void Show(const Notice& notice);
  // Keeps the host alive until the deadline: a window dispatches its events, a console
  // sleeps. It never returns before the deadline unless the host is quitting. The
  // session may be re-entered from here (a click, a close, a signal).
  virtual void PauseWithEvents(protocol::Clock::time_point deadline);
  // Dispatches what is pending now (a click, a close, a signal) and returns without
  // waiting: the session looks before a step it could still skip.
  virtual void DispatchEvents();
  // A line for a log, not a message for the user (a second failure of a step whose first
  // one was shown, a failure while closing). Standard error unless the host keeps a log.
  virtual void Log(const std::string& line);

  // A plain message with one OK button.
  void ShowMessage(const std::string& text) { Show(PlainNotice(text)); }
};

// Shows the exception being handled in the seat and goes on; a box that fails itself is
// dropped, as nothing is left to tell the user with. Call only inside a catch block.
void ShowCurrentError(Seat& seat) noexcept;

}  // namespace session
