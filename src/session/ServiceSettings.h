// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line and time-out settings the session puts on the port, by name.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "serial/TCommPort.h"

namespace session {

struct LineSetting {
  std::int32_t baudRate;
  std::int32_t byteSize;
  const char* stopBits;  // as TCommPort::SetLine reads it
  const char* parity;    // "0" begins with no parity letter: no parity
};

// Milliseconds, in the order TCommPort::SetTimeouts takes them.
using TimeoutSetting = serial::Timeouts;

// Every setting bounds writes as service mode does, at most 100 ms a byte plus 100 ms: a
// USB or Bluetooth port that stops taking data would hold a write with both totals 0 for
// ever, the exit frame at a close included.
inline constexpr std::uint32_t kWriteMsPerByte = 100;
inline constexpr std::uint32_t kWriteMs = 100;

// The phone's boot ROM and service mode: 57600 baud, 8 data bits, two stop bits, no parity.
inline constexpr LineSetting kServiceLine{57600, 8, "2", "0"};

// Each power-on probe waits at most 100 ms for the boot ROM's answer.
inline constexpr TimeoutSetting kProbeTimeouts{0, 0, 100, kWriteMsPerByte, kWriteMs};
// Service mode: a read of r bytes waits at most 500 + 100 r ms, and gives up after 100 ms
// of silence between two bytes.
inline constexpr TimeoutSetting kServiceTimeouts{100, 100, 500, kWriteMsPerByte, kWriteMs};
// The contrast frame's reply is read under a short limit, then a longer one stays.
inline constexpr TimeoutSetting kContrastReplyTimeouts{0, 0, 100, kWriteMsPerByte, kWriteMs};
inline constexpr TimeoutSetting kAfterContrastTimeouts{0, 0, 500, kWriteMsPerByte, kWriteMs};

// The model is asked again when its answer is missing or malformed, this many times in all.
inline constexpr int kModelTries = 3;
// The block is read at most this many times to prove it.
inline constexpr int kBlockReads = 3;

inline constexpr std::chrono::milliseconds kProbePause{10};       // between two probes
inline constexpr std::chrono::milliseconds kBootAnswerPause{100}; // boot block to A5

inline serial::PortResult Apply(TCommPort& port, const LineSetting& line) {
  return port.SetLine(line.baudRate, line.byteSize, line.stopBits, line.parity);
}

}  // namespace session
