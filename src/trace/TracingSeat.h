// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seat that traces what the session shows its host, the status line's changes and every
// message box, and passes everything on to the host's own seat.
#include "session/Seat.h"
#include "trace/TraceFile.h"
#include "trace/TraceSink.h"

namespace trace {

class TracingSeat : public session::Seat {
 public:
  // file: the trace's file when the host has no other way to say that it failed (a
  // window): the first failure is then told in a box, at the next wait.
  TracingSeat(session::Seat& inner, TraceSink& trace, const TraceFile* file = nullptr)
      : inner_(inner), trace_(trace), file_(file) {}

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
  const TraceFile* file_;
  bool failureTold_ = false;
  std::string status_;
};

}  // namespace trace
