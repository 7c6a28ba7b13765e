// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --trace FILE for a window program: the trace file, the driver the window's session runs
// on, and the seat around the window's own that traces its status line and every box the
// window shows, all in objects that live as long as the window. Without the option it
// traces nothing and hands out the platform's driver and the window's own seat.
#include <memory>
#include <optional>
#include <string>

#include "serial/SerialDriver.h"
#include "session/Seat.h"
#include "trace/TraceFile.h"
#include "trace/TracingDriver.h"
#include "trace/TracingSeat.h"

namespace trace {

// The driver a window's session runs on, and the seat it talks to the window through. A
// window made with it takes both, so the one object is all the wiring a window needs.
class WindowDriver : public serial::SerialDriver {
 public:
  // trace: null when nothing is traced; its failure the window's seat tells in a box.
  // Both must outlive this driver.
  WindowDriver(serial::SerialDriver& inner, TraceSink* trace) : inner_(inner), trace_(trace) {}

  std::unique_ptr<serial::SerialDevice> Open(const std::string& deviceName) override {
    return inner_.Open(deviceName);
  }
  std::string LastError() const override { return inner_.LastError(); }
  serial::OsError LastOsError() const override { return inner_.LastOsError(); }
  std::string Holders() const override { return inner_.Holders(); }

  // The seat for the window's session: the window itself, or one around it that traces.
  // Called once, while the window is being made; lives as long as this driver.
  session::Seat& SeatFor(session::Seat& window);
  // The tracing seat, once made.
  const TracingSeat* Seat() const { return seat_ ? &*seat_ : nullptr; }

 private:
  serial::SerialDriver& inner_;
  TraceSink* trace_;
  std::optional<TracingSeat> seat_;
};

class WindowTrace {
 public:
  // path: the file of --trace, none when nothing is traced. Throws std::runtime_error when
  // it cannot be written. program: "phone-contrast"; the version is this build's.
  WindowTrace(const std::optional<std::string>& path, const std::string& program);
  WindowTrace(const WindowTrace&) = delete;
  WindowTrace& operator=(const WindowTrace&) = delete;

  WindowDriver& Driver() { return *window_; }

 private:
  std::optional<TraceFile> file_;
  std::optional<TracingDriver> driver_;
  std::optional<WindowDriver> window_;
};

}  // namespace trace
