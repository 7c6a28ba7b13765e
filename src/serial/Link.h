// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port as the protocol needs it: a frame out, bytes in under the time-outs in force,
// and the time-outs themselves. TCommPort is one; a test's fake of three functions is
// another.
#include <cstdint>
#include <span>

#include "serial/PortFailure.h"
#include "serial/SerialDriver.h"
#include "serial/Transfer.h"

namespace serial {

class Link {
 public:
  virtual ~Link() = default;
  // Drops what either direction still holds, then writes the bytes: a reply read
  // afterwards can only be one to this frame.
  virtual Transfer Send(std::span<const std::uint8_t> bytes) = 0;
  // Reads up to buffer.size() bytes; a time-out is no failure.
  virtual Transfer Receive(std::span<std::uint8_t> buffer) = 0;
  // Applies the time-outs to every later Receive (and Send).
  virtual PortResult SetTimeouts(const Timeouts& timeouts) = 0;
};

}  // namespace serial
