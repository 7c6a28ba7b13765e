// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the session, or a host's own handler, asks the user to see: one value for every
// message box of the program, so that a window shows it, the command line prints it and
// a test records it, all through the seat.
#include <optional>
#include <string>

#include "serial/PortFailure.h"

namespace session {

enum class NoticeKind {
  Message,        // a plain box with one OK button
  PortError,      // the port's open error: an error box with its caption ("COM Port Error")
  HandlerFailed,  // an error escaped a handler; the program goes on
};

struct Notice {
  NoticeKind kind = NoticeKind::Message;
  std::string text;
  std::string caption;  // a port error's; empty for the others
  // The port's failure when the port reported it (a failed open, write or read), with
  // the OS's own words for it.
  std::optional<serial::PortFailure> portFailure;
};

Notice PlainNotice(std::string text);
// A failed open is an error box with its caption; the port's other failures are plain
// messages.
Notice PortFailureNotice(const serial::PortFailure& failure);
// The exception being handled, as a notice. Call only inside a catch block.
Notice CurrentErrorNotice();

}  // namespace session
