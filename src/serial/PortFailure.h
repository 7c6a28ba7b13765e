// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failure of the serial port, as a value: which call failed, the message the user is
// shown for it, and the OS's own reason, kept for logs and tests.
#include <functional>
#include <string>

namespace serial {

enum class FailedCall { Open, ReadLine, SetTimeouts, Write, Read };

struct PortFailure {
  FailedCall call;
  std::string message;   // "Error opening the port: COM1. Port already in use?", ...
  std::string caption;   // "COM Port Error" for a failed open, else empty
  std::string osReason;  // errno / GetLastError text; empty when no OS call failed
};

// Whoever owns the port decides how the user sees a failure.
using FailureSink = std::function<void(const PortFailure&)>;

}  // namespace serial
