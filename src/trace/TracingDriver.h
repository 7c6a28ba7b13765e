// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial driver that traces every call of the driver it wraps: opens and their
// failures, line settings, time-outs, purges, every write (with the frame's name) and
// every read (with its time limit and what came), and the close. TCommPort and the
// session run on it unchanged; the trace sees exactly what they asked of the device.
#include <memory>
#include <string>

#include "serial/SerialDriver.h"
#include "trace/TraceSink.h"

namespace trace {

class TracingDriver : public serial::SerialDriver {
 public:
  // Both must outlive this driver and every device it opened.
  TracingDriver(serial::SerialDriver& inner, TraceSink& trace) : inner_(inner), trace_(trace) {}

  std::unique_ptr<serial::SerialDevice> Open(const std::string& deviceName) override;
  std::string LastError() const override { return inner_.LastError(); }
  // The kind too: the advice a user gets for a failed open depends on it.
  serial::OsError LastOsError() const override { return inner_.LastOsError(); }
  std::string Holders() const override { return inner_.Holders(); }
  void WakeReadsOn(std::intptr_t handle) override { inner_.WakeReadsOn(handle); }

 private:
  serial::SerialDriver& inner_;
  TraceSink& trace_;
};

}  // namespace trace
