// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/WindowTrace.h"

#include "Version.h"

namespace trace {

std::optional<std::string> TraceOption(int argc, const char* const* argv) {
  const std::string prefix = "--trace=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--trace" && i + 1 < argc) return std::string(argv[i + 1]);
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  }
  return std::nullopt;
}

session::Seat& WindowDriver::SeatFor(session::Seat& window) {
  if (!trace_) return window;
  seat_.emplace(window, *trace_);
  return *seat_;
}

WindowTrace::WindowTrace(int argc, const char* const* argv, const std::string& program) {
  const auto path = TraceOption(argc, argv);
  if (!path) {
    window_.emplace(serial::PlatformDriver(), nullptr);
    return;
  }
  file_.emplace(*path, TraceStart{program, PHONE_CONTRAST_VERSION, "", std::nullopt});
  driver_.emplace(serial::PlatformDriver(), *file_);
  window_.emplace(*driver_, &*file_);
}

}  // namespace trace
