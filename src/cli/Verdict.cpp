#include "cli/Verdict.h"

#include <cstdio>

#include "cli/ExitCodes.h"

namespace cli {
namespace {

using session::StartOutcome;

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::string WithReason(const std::string& text, const std::string& osReason) {
  return osReason.empty() ? text : text + " (" + osReason + ")";
}

Verdict PortVerdict(const RunFacts& facts, const SessionMessage& failure) {
  if (failure.open)
    return {kPortError, WithReason("cannot open the port " + facts.port, failure.osReason) +
                            "; check the name with 'phone-contrast-cli ports' and close any "
                            "other program that uses the port"};
  return {kPortError, WithReason("the port " + facts.port + " failed: " + failure.text,
                                 failure.osReason) +
                          "; check the cable and the adapter, then run again"};
}

}  // namespace

std::string ErrorLine(const std::string& text) { return "phone-contrast-cli: " + text; }

Verdict Judge(const RunFacts& facts) {
  if (facts.interrupt) {
    const std::string by = "interrupted by " + facts.interrupt->name;
    // Whether the phone now stores the value is what the person or script must know.
    if (facts.saved)
      return {kSavedThenInterrupted,
              by + " after the value was saved: the phone stores it; the port is closed"};
    if (facts.saveAsked)
      return {InterruptedExitCode(facts.interrupt->number),
              by + " before the value was saved: nothing was written into the phone; the "
                   "port is closed, run again to save"};
    return {InterruptedExitCode(facts.interrupt->number),
            by + "; the port is closed and nothing was left half done, run again to finish"};
  }
  if (facts.firstPortFailure) return PortVerdict(facts, *facts.firstPortFailure);
  switch (facts.start) {
    case StartOutcome::Ready:
      break;
    case StartOutcome::Cancelled:
      if (facts.waitRanOut)
        return {kNoAnswer, "the phone did not answer within " + Seconds(facts.waitSeconds.value_or(0)) +
                               " s; check the port and the cable, switch the phone off, run "
                               "again and then switch the phone on"};
      return {kFailure, "the start was cancelled"};
    case StartOutcome::BootRefused:
      return {kBootRefused, "error starting servicemode: the phone did not take the boot "
                            "block; take the battery out and back in, then run again"};
    case StartOutcome::OpenFailed:
    case StartOutcome::PortFailed:
      return PortVerdict(facts, SessionMessage{"the port failed", true,
                                               facts.start == StartOutcome::OpenFailed, ""});
    case StartOutcome::None:
    case StartOutcome::Running:
    case StartOutcome::Closed:
      return {kFailure, "the start ended without the phone in service mode" +
                            (facts.firstMessage ? ": " + facts.firstMessage->text : std::string())};
  }
  if (facts.blockNeeded && !facts.blockReadWhole)
    return {kBlockNotRead, "display settings not read whole from the phone, so nothing was "
                           "shown or written; switch the phone off and run again"};
  return {};
}

}  // namespace cli
