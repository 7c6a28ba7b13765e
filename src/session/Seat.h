// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one interface through which the phone session talks to whatever hosts it: a window
// or a console. Every call has a default answer, so a host implements only what it
// needs (a console renders no buttons). The session never writes to a stream itself:
// what is shown, and where, is the host's.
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
  // A modal message box; returns once the user has dismissed it. The session's own
  // messages come through here: each ends a step, and the next one waits for the user.
  virtual void Show(const Notice& notice);
  // The same box, but the caller goes on while it is up: for a message about the window
  // (the port list) that can come while a start waits for the phone beneath it, whose
  // probes must not stop for it. A host without such a box shows it as Show does.
  virtual void Notify(const Notice& notice);
  // Keeps the host alive until the deadline: a window dispatches its events, a console
  // sleeps. It never returns before the deadline unless the host is quitting. The
  // session may be re-entered from here (a click, a close, a signal).
  virtual void PauseWithEvents(protocol::Clock::time_point deadline);
  // Dispatches what is pending now (a click, a close, a signal) and returns without
  // waiting: the session looks before a step it could still skip.
  virtual void DispatchEvents();
  // A line for a log, not a message for the user (a second failure of a step whose first
  // one was shown, a failure while closing). The host decides where it goes; by default
  // nowhere.
  virtual void Log(const std::string& line);

  // A plain message with one OK button.
  void ShowMessage(const std::string& text) { Show(PlainNotice(text)); }
  void NotifyMessage(const std::string& text) { Notify(PlainNotice(text)); }
};

// Shows the exception being handled in the seat and goes on; a box that fails itself is
// dropped, as nothing is left to tell the user with. Call only inside a catch block.
void ShowCurrentError(Seat& seat) noexcept;

}  // namespace session
