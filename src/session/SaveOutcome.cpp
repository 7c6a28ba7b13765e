// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SaveOutcome.h"

#include "session/WindowState.h"

namespace session {
// The sentence is picked by the reason alone; the outcome's result is not looked at, so the two
// must agree before they get here.
std::string SaveStatusText(const SaveOutcome& outcome) {
  const std::string wanted = ContrastHex(outcome.written[0]);
  // The block held is optional, and reading it while empty would be undefined; without one the
  // text stays empty and the KeptOld and HoldsOther sentences name no value.
  const std::string held = outcome.holds ? ContrastHex((*outcome.holds)[0]) : std::string();
  switch (outcome.reason) {
    case SaveReason::None:
      return "saved: the phone stores contrast " + wanted;
    case SaveReason::NotRead:
      return "not saved: display settings not read, nothing written";
    case SaveReason::CopyNotKept:
      return "not saved: no copy of the display settings could be kept, nothing written";
    case SaveReason::NotRestorable:
      return "not restored: the block failed its checks, nothing written";
    case SaveReason::PortFailed:
      return "not saved: the port failed before the block went out";
    case SaveReason::NoPrepareAnswer:
      return "not saved: the phone did not answer the write request, nothing written";
    case SaveReason::KeptOld:
      return "not saved: the phone refused the block and keeps contrast " + held;
    // Only the first byte is printed, so blocks that differ in a later byte alone show the same
    // contrast here as the one written.
    case SaveReason::HoldsOther:
      return "not saved: the phone holds other display settings than were written "
             "(contrast " + held + ")";
    case SaveReason::NotReadBack:
      return "save unconfirmed: the block went out but could not be read back; press reset "
             "to see what the phone stores";
  }
  // Reached only by a value outside the cases above. With no default label, a compiler can warn
  // when a new reason lacks its sentence.
  return {};
}

// Returns a string literal, which lives as long as the program: callers may keep the pointer and
// must not free it.
const char* SaveResultName(SaveResult result) {
  switch (result) {
    case SaveResult::Saved: return "saved";
    case SaveResult::NotSaved: return "notSaved";
    case SaveResult::Unconfirmed: return "unconfirmed";
  }
  return "";
}

const char* SaveReasonName(SaveReason reason) {
  switch (reason) {
    // None gives the same empty text as an unlisted value below, so the name alone cannot tell
    // them apart.
    case SaveReason::None: return "";
    case SaveReason::NotRead: return "notRead";
    case SaveReason::CopyNotKept: return "copyNotKept";
    case SaveReason::NotRestorable: return "notRestorable";
    case SaveReason::PortFailed: return "portFailed";
    case SaveReason::NoPrepareAnswer: return "noPrepareAnswer";
    case SaveReason::KeptOld: return "keptOld";
    case SaveReason::HoldsOther: return "holdsOther";
    case SaveReason::NotReadBack: return "notReadBack";
  }
  return "";
}

}  // namespace session
