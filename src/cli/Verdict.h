// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a run ends: from what the session and the seat saw to one exit code and one line on
// standard error. However many messages the session gave (a failing port can report each
// call that fails), the tool says one thing: the first cause, and what to do about it.
#include <optional>
#include <string>

#include "cli/Console.h"
#include "session/PhoneSession.h"

namespace cli {

// A message of the session as the seat took it down.
struct SessionMessage {
  std::string text;
  // The port's failure when the port reported it (a failed open, write or read).
  std::optional<serial::PortFailure> port;
  bool IsOpenFailure() const { return port && port->call == serial::FailedCall::Open; }
};

struct RunFacts {
  std::string port;                            // the port text the start was given
  session::StartOutcome start = session::StartOutcome::None;
  std::optional<Interrupt> interrupt;          // the first, if one came
  std::optional<double> waitSeconds;           // --wait
  bool waitRanOut = false;                     // and the seat cancelled the start for it
  bool waitRanOutAfterBoot = false;            // while the boot block's service mode came up
  bool phoneStopped = false;                   // silent in service mode: the session ended
  bool mayComeUp = false;                      // its service mode never answered the let-go
  std::optional<SessionMessage> firstPortFailure;
  std::optional<std::string> notADevice;       // the port's name leads to this ("a folder")
  std::optional<SessionMessage> firstMessage;  // of any kind
  bool blockNeeded = false;                    // the command shows or saves the block
  bool blockReadWhole = false;
  bool saveAsked = false;                      // set --save, restore
  std::optional<session::SaveOutcome> save;    // how the save ended, once one ran
};

struct Verdict {
  int exitCode = 0;
  std::string line;  // empty on success; else the one line for standard error
};

// An interrupt comes first (the user wants out, whatever else went wrong), then a port
// failure (its message set off the rest), then how the start ended, then the block.
Verdict Judge(const RunFacts& facts);

// The line as written: the tool's name first.
std::string ErrorLine(const std::string& text);
// The error of a trace cut short: "cannot write the trace file F (reason); the trace ends
// before the run did".
std::string TraceCutLine(const std::string& failure);

}  // namespace cli
