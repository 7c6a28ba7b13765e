#pragma once
// The one interface through which the phone session talks to whatever hosts it: a window
// or a console. Every call has a default answer, so a host implements only what it
// needs (a console renders no buttons).
#include <string>

#include "protocol/Pause.h"
#include "session/WindowState.h"

namespace session {

class Seat {
 public:
  virtual ~Seat() = default;

  // The session's state changed; show it.
  virtual void Render(const WindowState& state);
  // A modal message with one OK button; returns once the user has dismissed it.
  virtual void ShowMessage(const std::string& text);
  // The port's open error: a modal error box with a caption ("COM Port Error").
  virtual void ShowPortError(const std::string& text, const std::string& caption);
  // Keeps the host alive until the deadline: a window dispatches its events, a console
  // sleeps. It never returns before the deadline unless the host is quitting. The
  // session may be re-entered from here (a click, a close, a signal).
  virtual void PauseWithEvents(protocol::Clock::time_point deadline);
  // Dispatches what is pending now (a click, a close, a signal) and returns without
  // waiting: the session looks before a step it could still skip.
  virtual void DispatchEvents();
};

}  // namespace session
