// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seat that traces what the session shows its host, the status line's changes and every
// message box, and passes everything on to the host's own seat.
#include "session/Seat.h"
#include "trace/TraceSink.h"

namespace trace {

class TracingSeat : public session::Seat {
 public:
  TracingSeat(session::Seat& inner, TraceSink& trace) : inner_(inner), trace_(trace) {}

  void Render(const session::WindowState& state) override;
  void Show(const session::Notice& notice) override;
  void PauseWithEvents(protocol::Clock::time_point deadline) override { inner_.PauseWithEvents(deadline); }
  void DispatchEvents() override { inner_.DispatchEvents(); }
  void Log(const std::string& line) override { inner_.Log(line); }

 private:
  session::Seat& inner_;
  TraceSink& trace_;
  std::string status_;
};

}  // namespace trace
