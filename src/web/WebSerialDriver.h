// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial driver of the browser's build: Web Serial, reached through the worker's
// script (site/core-worker.js), which talks to the page's serial-host.js that owns the
// SerialPort. A read, a write and an open await the browser's promise (Asyncify), so
// TCommPort and the session run on it unchanged.
//
// Web Serial takes the line settings only in open(). Open therefore opens the port at
// once, so that a port that is missing, held or refused is told at Open as on every other
// system, and with the line the session will set (its service line, which its owner hands
// over): the start's own line setting then finds it set. A SetLineState with another line closes the port and opens
// it again with that one; a re-open drops DTR and RTS for a moment, which some phone
// cables draw their power from, so none happens in a start.
#include <memory>
#include <string>

#include "serial/SerialDriver.h"

namespace web {

class WebSerialDriver : public serial::SerialDriver {
 public:
  explicit WebSerialDriver(const serial::LineState& openLine) : openLine_(openLine) {}
  // deviceName is ignored: the page hands over the port its user chose.
  std::unique_ptr<serial::SerialDevice> Open(const std::string& deviceName) override;
  std::string LastError() const override { return last_.text; }
  serial::OsError LastOsError() const override { return last_; }

 private:
  serial::LineState openLine_;
  serial::OsError last_;
};

// The kind a failure's name from the worker's script stands for ("Busy", "Gone", ...);
// Io for a name it does not know.
serial::FailureKind KindNamed(const std::string& name);
// And the other way round, for the page.
const char* KindName(serial::FailureKind kind);

}  // namespace web
