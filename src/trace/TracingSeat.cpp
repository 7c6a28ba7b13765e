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
void TracingSeat::Show(const session::Notice& notice) {
  trace_.Write("box", {{"text", notice.text},
                       {"caption", notice.caption.empty() ? Record(nullptr) : Record(notice.caption)}});
  inner_.Show(notice);
}

}  // namespace trace
