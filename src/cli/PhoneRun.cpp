// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PhoneRun.h"

#include <chrono>

#include "cli/DeviceKind.h"
#include "cli/ExitCodes.h"

namespace cli {

namespace {

// Where the port's calls go: the trace file, the verbose log, or both.
trace::TraceSink* PortCallSink(trace::TraceFile* file, VerboseLog* verbose, trace::TeeSink* both) {
  // The tee is tested first because it exists only when file and verbose are both there, and
  // picking either alone would lose the other's records. With neither, the result is null and no
  // tracing driver is built.
  if (both) return both;
  if (file) return file;
  return verbose;
}

}  // namespace

// Builds the layers from the inside out: the session gets the tracing seat and tracing driver
// where they exist, else the plain seat and the platform's driver. A trace file alone wraps both,
// while --verbose alone wraps only the driver.
PhoneRun::PhoneRun(const Options& options, std::string port, std::ostream& err, trace::TraceFile* trace,
                   Console* console)
    : options_(options),
      trace_(trace),
      port_(std::move(port)),
      ownConsole_(console ? nullptr : std::make_unique<Console>()),
      console_(console ? *console : *ownConsole_),
      status_(err, Console::ErrorIsTerminal(), options.quiet),
      verbose_(options.verbose ? std::make_unique<VerboseLog>(status_) : nullptr),
      tee_(trace && verbose_ ? std::make_unique<trace::TeeSink>(*trace, *verbose_) : nullptr),
      traceDriver_(PortCallSink(trace, verbose_.get(), tee_.get())
                       ? std::make_unique<trace::TracingDriver>(
                             serial::PlatformDriver(), *PortCallSink(trace, verbose_.get(), tee_.get()))
                       : nullptr),
      seat_(console_, status_),
      traceSeat_(trace ? std::make_unique<trace::TracingSeat>(seat_, *trace) : nullptr),
      session_(traceSeat_ ? static_cast<session::Seat&>(*traceSeat_) : seat_,
               traceDriver_ ? static_cast<serial::SerialDriver&>(*traceDriver_) : serial::PlatformDriver()) {
  // The session took the seat in its constructor, so the link back can only be made now that both
  // exist.
  seat_.Attach(session_);
  seat_.ShowLog(options.verbose);
  archive_.SetPort(port_);
  session_.KeepBlocksWith(&archive_);
  seat_.WakeReadsOf(Driver(), console_.ReadWake());
}

// Runs before any member is destroyed, so the driver stops using the console's wake handle while
// both still exist.
PhoneRun::~PhoneRun() { Driver().WakeReadsOn(-1); }

// Makes the same choice as the constructor, so the wake handle is set and cleared on the driver
// the session uses.
serial::SerialDriver& PhoneRun::Driver() {
  return traceDriver_ ? static_cast<serial::SerialDriver&>(*traceDriver_) : serial::PlatformDriver();
}

// True only when the session is ready and nothing has asked it to stop meanwhile. After false,
// Finish still turns what happened into a verdict.
bool PhoneRun::Start() {
  console_.Poll();
  if (console_.Caught()) return false;  // interrupted before it began
  std::optional<std::chrono::duration<double>> limit;
  if (options_.waitSeconds) limit = std::chrono::duration<double>(*options_.waitSeconds);
  seat_.Start(port_, limit);
  return session_.Reading().start == session::StartOutcome::Ready && !MustStop();
}

bool PhoneRun::MustStop() {
  console_.Poll();
  const session::PhoneReading reading = session_.Reading();
  return console_.Caught() || reading.closeRequested || reading.failure;
}

Verdict PhoneRun::Finish(bool blockNeeded, bool saveAsked) {
  // Nothing runs at this level, so the close is normally done when Close returns;
  // were anything still unwinding, events are dispatched until it is.
  if (!session_.Reading().closed) session_.Close();
  seat_.RunUntil([this] { return session_.Reading().closed; });
  status_.EndInPlace();
  // Polled again so that an interrupt during the close still reaches the verdict.
  console_.Poll();

  RunFacts facts;
  facts.port = port_;
  facts.start = session_.Reading().start;
  facts.interrupt = console_.Caught();
  facts.waitSeconds = options_.waitSeconds;
  facts.waitRanOut = seat_.WaitRanOut();
  facts.waitRanOutAfterBoot = seat_.WaitRanOutAfterBoot();
  facts.phoneStopped = session_.Reading().phoneStopped;
  facts.mayComeUp = session_.Reading().mayComeUp;
  if (const auto& failure = session_.Reading().failure)
    facts.firstPortFailure = SessionMessage{failure->port.message, failure->port};
  // A port that failed after opening was a device, so its path is looked at only when the open
  // itself failed.
  if (facts.firstPortFailure && facts.firstPortFailure->IsOpenFailure()) facts.notADevice = NotADevice(port_);
  if (const auto& notice = session_.Reading().firstNotice) facts.firstMessage = SessionMessage{*notice, {}};
  facts.blockNeeded = blockNeeded;
  facts.blockReadWhole = session_.Reading().block.has_value();
  facts.saveAsked = saveAsked;
  facts.save = session_.Reading().lastSave;
  // A failure keeps its own code: 4 stays 4 even with a cut trace, and only 0 becomes 12.
  Verdict verdict = Judge(facts);
  // A run that did all it was asked, but whose trace was cut short, says so in its result.
  if (verdict.exitCode == kSuccess && trace_ && !trace_->Failure().empty())
    verdict = {kTraceIncomplete, TraceCutLine(trace_->Failure())};
  return verdict;
}

}  // namespace cli
