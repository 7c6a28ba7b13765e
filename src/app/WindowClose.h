// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's close in its steps, the same in every window: the session lets the phone go
// (at once when nothing runs, else once the start or the exchange under way has ended),
// then the settings are stored, once, and only then does the window go. Asked again
// meanwhile, the close changes nothing.
#include <functional>

namespace app {

class WindowClose {
 public:
  // The window is asked to close (its close box, the system). The first time, letGo asks
  // the session to let the phone go; the session calls Done when it has. True: the window
  // may go now.
  bool Ask(const std::function<void()>& letGo);
  // The session has let the phone go: stores the settings with store, the first time
  // only. True when this came later than the asking call, from beneath another event:
  // the window must then be asked to close again, and will go.
  bool Done(const std::function<void()>& store);

  bool Closing() const { return closing_; }
  bool Finished() const { return finished_; }

 private:
  bool closing_ = false;   // the session is letting the phone go
  bool finished_ = false;  // it has, and the settings are stored
  bool asking_ = false;    // inside Ask
  bool stored_ = false;
};

}  // namespace app
