// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seat of the session in the browser's worker: each state goes to the page, a notice
// waits for the page's answer, and the session's waits let the worker take the page's
// messages ("cancel", the slider, a close) meanwhile, as a window's event loop does.
#include <functional>
#include <optional>

#include "session/Seat.h"

namespace web {

class WorkerSeat : public session::Seat {
 public:
  // busy: whether a start runs or an exchange holds the port, asked at each render.
  explicit WorkerSeat(std::function<bool()> busy) : busy_(std::move(busy)) {}
  void Render(const session::WindowState& state) override;
  // Renders again if the state or busy changed since the last render: the session renders
  // on its changes, but lets go of the port without one.
  void Refresh(const session::WindowState& state);
  void Show(const session::Notice& notice) override;
  // On the worker's console.
  void Log(const std::string& line) override;
  void PauseWithEvents(protocol::Clock::time_point deadline) override;
  void DispatchEvents() override;

 private:
  std::function<bool()> busy_;
  std::optional<session::WindowState> shown_;
  bool shownBusy_ = false;
};

}  // namespace web
