// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A port for the tests that have no session: every failure its calls return is shown on
// a RecordingSeat as the session would show it, so a test reads what a user would have
// seen. Send, Receive and the time-outs are the Link's, so the protocol's functions
// tell through it too.
#include <span>
#include <string>
#include <utility>

#include "RecordingSeat.h"
#include "serial/TCommPort.h"

class ShownPort : public TCommPort {
 public:
  explicit ShownPort(RecordingSeat& seat) : seat_(seat) {}
  ShownPort(RecordingSeat& seat, serial::SerialDriver& driver) : TCommPort(driver), seat_(seat) {}

  serial::PortResult Open(std::string portText) {
    return seat_.Tell(TCommPort::Open(std::move(portText)));
  }
  serial::PortResult SetLine(std::int32_t baudRate, std::int32_t byteSize, std::string stopBits,
                             std::string parity) {
    return seat_.Tell(TCommPort::SetLine(baudRate, byteSize, std::move(stopBits), std::move(parity)));
  }
  serial::PortResult SetTimeouts(const serial::Timeouts& timeouts) override {
    return seat_.Tell(TCommPort::SetTimeouts(timeouts));
  }
  serial::Transfer Send(std::span<const std::uint8_t> bytes) override {
    return seat_.Tell(TCommPort::Send(bytes));
  }
  serial::Transfer Receive(std::span<std::uint8_t> buffer) override {
    return seat_.Tell(TCommPort::Receive(buffer));
  }

 private:
  RecordingSeat& seat_;
};
