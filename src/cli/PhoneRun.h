// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run with a phone, as info, set and adjust share it: the console, the seat and the
// session, the start on the chosen port, and the way out that always lets the phone go.
#include <memory>
#include <ostream>
#include <string>

#include "backup/BlockArchive.h"
#include "cli/CliSeat.h"
#include "cli/Console.h"
#include "cli/Options.h"
#include "cli/StatusLine.h"
#include "cli/VerboseLog.h"
#include "cli/Verdict.h"
#include "session/PhoneSession.h"
#include "trace/TraceFile.h"
#include "trace/TracingDriver.h"
#include "trace/TracingSeat.h"

namespace cli {

class PhoneRun {
 public:
  // With a trace, the session's port calls, status changes and messages go into it; with
  // --verbose the port calls are shown on err as well.
  // With a console, the run takes its interrupts from it (a bench's runs share one, so
  // that an interrupt between two phones is not lost); else it has its own.
  PhoneRun(const Options& options, std::string port, std::ostream& err, trace::TraceFile* trace,
           Console* console = nullptr);
  PhoneRun(const PhoneRun&) = delete;
  PhoneRun& operator=(const PhoneRun&) = delete;
  ~PhoneRun();

  // Brings the phone into service mode; true when it is there, identified, and no
  // interrupt or port failure came on the way.
  bool Start();
  // Whatever happened, the phone leaves service mode (the exit frame, once service mode
  // was reached) and the port is closed. Then the verdict on the run; blockNeeded when the
  // command shows or saves the display block; saveAsked for set --save and restore (how
  // the save ended comes from the session).
  // block went out to the phone.
  Verdict Finish(bool blockNeeded, bool saveAsked = false);
  // An interrupt or a port failure since the start: the command stops where it is.
  bool MustStop();

  session::PhoneSession& Session() { return session_; }
  CliSeat& Seat() { return seat_; }
  StatusLine& Status() { return status_; }
  const Console& Interrupts() const { return console_; }
  const std::string& Port() const { return port_; }

 private:
  serial::SerialDriver& Driver();

  Options options_;
  trace::TraceFile* trace_;  // null: nothing traced
  std::string port_;
  std::unique_ptr<Console> ownConsole_;
  Console& console_;
  StatusLine status_;
  std::unique_ptr<VerboseLog> verbose_;
  std::unique_ptr<trace::TeeSink> tee_;
  std::unique_ptr<trace::TracingDriver> traceDriver_;
  CliSeat seat_;
  std::unique_ptr<trace::TracingSeat> traceSeat_;
  backup::BlockArchive archive_;   // every block the session proves is kept here first
  session::PhoneSession session_;  // last: it goes first, while its seat still exists
};

}  // namespace cli
