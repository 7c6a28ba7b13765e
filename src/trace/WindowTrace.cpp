// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/WindowTrace.h"

#include "Version.h"

namespace trace {

session::Seat& WindowDriver::SeatFor(session::Seat& window) {
  if (!trace_) return window;
  // Emplacing destroys any seat made before, so a second call would leave the earlier caller with
  // a dangling reference.
  seat_.emplace(window, *trace_, TraceFailureTold::InABox);
  return *seat_;
}

WindowTrace::WindowTrace(const std::optional<std::string>& path, const std::string& program) {
  if (!path) {
    window_.emplace(serial::PlatformDriver(), nullptr);
    return;
  }
  // Each object keeps a reference to the one before; members are destroyed in reverse, so the file
  // goes last.
  file_.emplace(*path, TraceStart{program, PHONE_CONTRAST_VERSION, "", std::nullopt});
  driver_.emplace(serial::PlatformDriver(), *file_);
  window_.emplace(*driver_, &*file_);
}

}  // namespace trace
