// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seat that traces what the session shows its host, the status line's changes and every
// message box, and passes everything on to the host's own seat.
#include "session/Seat.h"
#include "trace/TraceSink.h"

namespace trace {

// Who tells the user that the trace stopped short: the host itself (the command line, at
// its end), or the seat, in a box at the next wait (a window has no other way to say it).
enum class TraceFailureTold { ByHost, InABox };

class TracingSeat : public session::Seat {
 public:
  TracingSeat(session::Seat& inner, TraceSink& trace, TraceFailureTold told = TraceFailureTold::ByHost)
      : inner_(inner), trace_(trace), told_(told) {}

  void Render(const session::WindowState& state) override;
  void Show(const session::Notice& notice) override;
  void Notify(const session::Notice& notice) override;
  void PauseWithEvents(protocol::Clock::time_point deadline) override;
  void DispatchEvents() override;
  void Log(const std::string& line) override { inner_.Log(line); }

 private:
  void TellTraceFailure();
  void TraceBox(const session::Notice& notice);

  session::Seat& inner_;
  TraceSink& trace_;
  TraceFailureTold told_;
  bool failureTold_ = false;
  std::string status_;
};

}  // namespace trace
