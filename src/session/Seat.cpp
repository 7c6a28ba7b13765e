#include "session/Seat.h"

#include <cstdio>

namespace session {

void Seat::Render(const WindowState&) {}

void Seat::ShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void Seat::ShowPortError(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void Seat::PauseWithEvents(protocol::Clock::time_point deadline) { protocol::SleepUntil(deadline); }

void Seat::DispatchEvents() {}

}  // namespace session
