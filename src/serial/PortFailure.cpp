// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortFailure.h"

namespace serial {

std::string CallMessage(FailedCall call) {
  switch (call) {
    case FailedCall::Open: return "Error opening the port. Port already in use?";
    case FailedCall::ReadLine: return "Error reading DCB";
    case FailedCall::SetTimeouts: return "Error setting COM timeouts";
    case FailedCall::Write: return "Error sending commands to COM Port";
    // Read leaves the switch for the return below it, which also serves a value outside the
    // enumerators.
    case FailedCall::Read: break;
  }
  return "can't read from COM Port";
}

PortFailure UnknownFailure(FailedCall call) {
  // Filled by position: caption, osReason and holders start empty, so the order must match
  // PortFailure's fields.
  PortFailure failure{call, CallMessage(call), {}, {}, FailureKind::Io, 0, {}};
  if (call == FailedCall::Open) failure.caption = kPortErrorCaption;
  return failure;
}

PortFailure LineGoneFailure(std::string osReason, int osCode) {
  // Differs from UnknownFailure(FailedCall::Write) only in kind, osReason and osCode.
  return {FailedCall::Write, CallMessage(FailedCall::Write), {}, std::move(osReason),
          FailureKind::Gone, osCode, {}};
}

}  // namespace serial
