// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Verdict.h"

#include <cstdio>

#include "cli/ExitCodes.h"

namespace cli {
namespace {

using serial::FailureKind;
using session::StartOutcome;

// %g drops needless zeros: 30 prints as "30" and 2.5 as "2.5", where std::to_string would give
// "30.000000".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Callers append their advice after this, so the system's reason stays next to the failure it
// explains and no empty brackets appear without one.
std::string WithReason(const std::string& text, const std::string& osReason) {
  return osReason.empty() ? text : text + " (" + osReason + ")";
}

// What to do depends on why: "check the name" only where the name is the likely fault.
Verdict OpenVerdict(const RunFacts& facts, const serial::PortFailure& failure) {
  const std::string cannot = "cannot open the port " + facts.port;
  // Asked before the failure's kind: what the name really points to says more than the error the
  // open gave.
  if (facts.notADevice)
    return {kPortError, cannot + ": it is " + *facts.notADevice + ", not a serial port; check the "
                                 "name with 'phone-contrast-cli ports'"};
  // Needs the holders' names to be of use. A busy port without them has no case in the switch
  // below and gets the default advice, to close any other program that uses the port.
  if (failure.kind == FailureKind::Busy && !failure.holders.empty())
    return {kPortError, cannot + ": it is held by " + failure.holders + "; close that program, then run again"};
  switch (failure.kind) {
    case FailureKind::NotSerial:
      return {kPortError, cannot + ": it is a device, but not a serial port; check the name with "
                                   "'phone-contrast-cli ports'"};
    case FailureKind::NotFound:
      return {kPortError, WithReason(cannot, failure.osReason) +
                              "; there is no such device: check the name with 'phone-contrast-cli ports'"};
    case FailureKind::AccessDenied:
      return {kPortError, WithReason(cannot, failure.osReason) +
                              "; you may not use it: on Linux add yourself to the port's group (often "
                              "dialout) and log in again"};
    default:
      return {kPortError, WithReason(cannot, failure.osReason) +
                              "; close any other program that uses the port, or check the adapter"};
  }
}

// A failed open has many causes and its own advice; a failure in any later call means the port
// once worked, so the cable and the adapter are named instead.
Verdict PortVerdict(const RunFacts& facts, const std::string& text, const serial::PortFailure& failure) {
  if (failure.call == serial::FailedCall::Open) return OpenVerdict(facts, failure);
  return {kPortError, WithReason("the port " + facts.port + " failed: " + text, failure.osReason) +
                          "; check the cable and the adapter, then run again"};
}

// A save that did not end with the block read back equal: what the phone holds now, and
// what to do about it.
Verdict SaveVerdict(const RunFacts& facts, const session::SaveOutcome& save) {
  using session::SaveReason;
  // Judge comes here only with a save that did not end as Saved. The reason picks the advice; the
  // exit code follows from it, or in the default case from the result.
  const std::string text = session::SaveStatusText(save);
  switch (save.reason) {
    case SaveReason::NotReadBack:
      // A failed port is named: a pulled adapter is the usual cause, and it is the one to
      // check. Without one the phone's answers did not prove the block.
      if (facts.firstPortFailure && facts.firstPortFailure->port)
        return {kSaveUnconfirmed,
                WithReason("save unconfirmed: the block went out but the port " + facts.port +
                               " failed before it could be read back",
                           facts.firstPortFailure->port->osReason) +
                    "; run 'phone-contrast-cli info' to see what the phone stores"};
      // Reached with no port failure on record, so the cable is not blamed.
      return {kSaveUnconfirmed, "save unconfirmed: the block went out but could not be read back; "
                                "run 'phone-contrast-cli info' to see what the phone stores"};
    case SaveReason::CopyNotKept:
      return {kNotSaved, text + "; make the folder of the kept blocks writable, then run again"};
    case SaveReason::NotRestorable:  // nothing went out: the file does not fit this phone
      return {kUsage, text};
    default:
      // Unconfirmed means the phone may hold either value, and a script must be able to tell that
      // from a value known not to be saved.
      return {save.result == session::SaveResult::Unconfirmed ? kSaveUnconfirmed : kNotSaved,
              text + "; switch the phone off, then run again"};
  }
}

}  // namespace

std::string ErrorLine(const std::string& text) { return "phone-contrast-cli: " + text; }

std::string TraceCutLine(const std::string& failure) { return failure + "; the trace ends before the run did"; }

// The first check that matches wins, so their order is the priority: interrupt, unconfirmed save,
// port failure, silent phone, the start's outcome, any other failed save, and last a block not
// read. Moving one changes both the exit code and the message for runs where several facts hold at
// once.
Verdict Judge(const RunFacts& facts) {
  constexpr const char* kMayComeUp =
      ": it took the boot block, but its service mode did not answer in time to be let go, "
      "so it may still come up in service mode; switch the phone off";
  if (facts.interrupt) {
    const std::string by = "interrupted by " + facts.interrupt->name;
    // Comes before the save checks: a phone that may still enter service mode needs the person to
    // act, whatever else happened.
    if (facts.mayComeUp)
      return {InterruptedExitCode(facts.interrupt->number), by + "; the port is closed" + kMayComeUp};
    // Whether the phone now stores the value is what the person or script must know.
    if (facts.save && facts.save->result == session::SaveResult::Saved)
      return {kSavedThenInterrupted,
              by + " after the value was saved: the phone stores it; the port is closed"};
    // Here the exit code stays the signal's own; only a proved save, above, replaces it with a
    // code of its own.
    if (facts.save && facts.save->result == session::SaveResult::Unconfirmed)
      return {InterruptedExitCode(facts.interrupt->number),
              by + " after the block went out, before it was read back: the phone may hold "
                   "either value; run 'phone-contrast-cli info' to see which"};
    // A block that went out and was read back otherwise than written: say what it holds.
    if (facts.save && facts.save->holds)
      return {InterruptedExitCode(facts.interrupt->number),
              by + " after the block went out: " + session::SaveStatusText(*facts.save) +
                  "; the port is closed"};
    // Left for a save that was asked for but has neither gone through, nor is in doubt, nor has a
    // block read back.
    if (facts.saveAsked)
      return {InterruptedExitCode(facts.interrupt->number),
              by + " before the value was saved: nothing was written into the phone; the "
                   "port is closed, run again to save"};
    return {InterruptedExitCode(facts.interrupt->number),
            by + "; the port is closed and nothing was left half done, run again to finish"};
  }
  // A block that went out before the port failed may be in the phone: that is what the
  // person must know first, not that the cable went.
  if (facts.save && facts.save->result == session::SaveResult::Unconfirmed)
    return SaveVerdict(facts, *facts.save);
  // Asked before the start's outcome, because the recorded failure carries the failed call and the
  // system's reason, which the outcome alone does not.
  if (facts.firstPortFailure && facts.firstPortFailure->port)
    return PortVerdict(facts, facts.firstPortFailure->text, *facts.firstPortFailure->port);
  if (facts.phoneStopped)
    return {kPhoneStopped, "the phone stopped answering in service mode: it may have restarted "
                           "or lost power, and nothing more was sent to it; switch the phone off, "
                           "check the cable, then run again"};
  // There is no default, so a compiler that checks enum switches can point out an outcome added
  // later. Ready goes on to the save and block checks below.
  switch (facts.start) {
    case StartOutcome::Ready:
      break;
    case StartOutcome::PhoneStopped:
      break;  // told above
    case StartOutcome::Cancelled:
      // Tested before the plain time-out because the advice differs: this phone did take the boot
      // block, so port and cable work and only switching it off helps. Without a known limit the
      // text says 0 s.
      if (facts.waitRanOutAfterBoot)
        return {kNoAnswer, "the phone took the boot block, but its service mode did not answer "
                           "within " + Seconds(facts.waitSeconds.value_or(0)) + " s" +
                               (facts.mayComeUp ? "; it may still come up in service mode" : "") +
                               "; switch the phone off, then run again"};
      if (facts.waitRanOut)
        return {kNoAnswer, "the phone did not answer within " + Seconds(facts.waitSeconds.value_or(0)) +
                               " s; check the port and the cable, switch the phone off, run "
                               "again and then switch the phone on"};
      // Neither wait ran out and no interrupt was recorded, so no cause can be named.
      return {kFailure, "the start was cancelled"};
    case StartOutcome::BootRefused:
      return {kBootRefused, "error starting servicemode: the phone did not take the boot "
                            "block; take the battery out and back in, then run again"};
    case StartOutcome::OpenFailed:
    case StartOutcome::PortFailed:
      // No port failure is on record here, or the check above would have returned. A substitute is
      // built so that PortVerdict can still choose: Open leads to the advice on opening, Read to
      // the one on cable and adapter. Io has no case in OpenVerdict and takes its default text.
      return PortVerdict(facts, "the port failed",
                         serial::PortFailure{facts.start == StartOutcome::OpenFailed
                                                 ? serial::FailedCall::Open
                                                 : serial::FailedCall::Read,
                                             "the port failed", "", "", FailureKind::Io, 0, ""});
    case StartOutcome::None:
    case StartOutcome::Running:
    case StartOutcome::Closed:
      // The session's first message, if there is one, is the best clue left to the cause.
      return {kFailure, "the start ended without the phone in service mode" +
                            (facts.firstMessage ? ": " + facts.firstMessage->text : std::string())};
  }
  // Unconfirmed saves have returned above, so this one is known not to be saved. NotRead is left
  // out on purpose of the order: the block was never read, which the next check words better than
  // a failed save.
  if (facts.save && facts.save->result != session::SaveResult::Saved &&
      facts.save->reason != session::SaveReason::NotRead)
    return SaveVerdict(facts, *facts.save);
  if (facts.blockNeeded && !facts.blockReadWhole)
    return {kBlockNotRead, "display settings not read whole from the phone, so nothing was "
                           "shown or written; switch the phone off and run again"};
  // Nothing above matched: the default verdict, without an error, stands for a run that did what
  // was asked.
  return {};
}

}  // namespace cli
