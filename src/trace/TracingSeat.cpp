// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TracingSeat.h"

namespace trace {
void TracingSeat::Render(const session::WindowState& state) {
  if (state.status != status_) {
    status_ = state.status;
    trace_.Write("status", {{"text", status_}});
  }
  inner_.Render(state);
}

// Written before the box is shown: a box nobody answers is in the trace all the same.
void TracingSeat::TraceBox(const session::Notice& notice) {
  trace_.Write("box", {{"text", notice.text},
                       {"caption", notice.caption.empty() ? Record(nullptr) : Record(notice.caption)}});
}

void TracingSeat::Show(const session::Notice& notice) {
  TraceBox(notice);
  inner_.Show(notice);
}

void TracingSeat::Notify(const session::Notice& notice) {
  TraceBox(notice);
  inner_.Notify(notice);
}

// Told where the host is waiting anyway, never amid a change of state: the run goes on,
// only its trace stops short.
void TracingSeat::TellTraceFailure() {
  if (told_ != TraceFailureTold::InABox || failureTold_) return;
  const std::string failure = trace_.Failure();
  if (failure.empty()) return;
  failureTold_ = true;
  inner_.Show(session::PlainNotice("the trace file could not be written whole (" + failure +
                                   "): it stops here, without its end record"));
}

void TracingSeat::PauseWithEvents(protocol::Clock::time_point deadline) {
  TellTraceFailure();
  inner_.PauseWithEvents(deadline);
}

void TracingSeat::DispatchEvents() {
  TellTraceFailure();
  inner_.DispatchEvents();
}

}  // namespace trace
