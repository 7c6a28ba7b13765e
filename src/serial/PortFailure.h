// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failure of the serial port, as a value: which call failed, why in the program's terms
// (the kind, decided where the OS's code is known), the message the user is shown for
// it, and the OS's own code and words, kept for logs and tests. Each call of the port
// returns its failure to the caller, who alone decides what the user sees of it.
#include <optional>
#include <string>
#include <utility>

#include "serial/SerialDriver.h"

namespace serial {

enum class FailedCall { Open, ReadLine, SetTimeouts, Write, Read };

struct PortFailure {
  FailedCall call;
  std::string message;   // "Error opening the port: COM1. Port already in use?", ...
  std::string caption;   // "COM Port Error" for a failed open, else empty
  std::string osReason;  // errno / GetLastError text; empty when no OS call failed
  FailureKind kind = FailureKind::Io;
  int osCode = 0;        // errno or GetLastError(); 0 when the OS gave none
  std::string holders;   // of a busy port: "minicom (process 1234)"; empty when unknown
  bool operator==(const PortFailure&) const = default;
};

// The caption of a failed open's box.
inline constexpr const char* kPortErrorCaption = "COM Port Error";

// The message a failure of the call shows ("Error sending commands to COM Port"); a failed
// open that knows its port names it instead.
std::string CallMessage(FailedCall call);

// The failure of a call whose cause nobody gave: the call's own message and nothing of
// the OS, so that a failure is never lost on its way up for want of a reason.
PortFailure UnknownFailure(FailedCall call);

// The system says the device has gone (a hang-up, a browser's disconnect) while no
// exchange runs: told as the next frame's send would fail, the same in every front-end.
PortFailure LineGoneFailure(std::string osReason, int osCode = 0);

// What a port call that moves no bytes did. A failure that tells the user nothing (a line
// setting the device refused after reading its line) fails without a PortFailure.
struct PortResult {
  bool failed = false;
  std::optional<PortFailure> failure;
  explicit operator bool() const { return !failed; }
  static PortResult Failed(PortFailure why) { return {true, std::move(why)}; }
  // The failure to carry on, a generic one for a failure that came without one.
  PortFailure FailureOr(FailedCall call) const { return failure ? *failure : UnknownFailure(call); }
  bool operator==(const PortResult&) const = default;
};

}  // namespace serial
