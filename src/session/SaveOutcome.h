// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a save ended. "Saved" is said only when the block read back from the phone after
// the write equals what was written; a write whose read-back could not happen is
// unconfirmed, never taken for either of the other two.
#include <optional>
#include <string>

#include "protocol/Frames.h"

namespace session {

enum class SaveResult {
  Saved,        // read back equal: the phone holds what was written
  NotSaved,     // nothing was written, or the phone holds something else (reason says which)
  Unconfirmed,  // the block went out whole, but what the phone holds could not be read back
};

enum class SaveReason {
  None,              // saved
  NotRead,           // no block proven since the start: nothing written
  CopyNotKept,       // the block to be replaced could not be kept first: nothing written
  NotRestorable,     // a restore's block failed its checks (file, model, range): nothing written
  PortFailed,        // the port failed before the block went out whole
  NoPrepareAnswer,   // no byte came to the write request: the block was not sent
  KeptOld,           // read back: the phone still holds the block it had
  HoldsOther,        // read back: the phone holds bytes that are neither
  NotReadBack,       // the block went out; the read-back failed or proved nothing
};

struct SaveOutcome {
  SaveResult result = SaveResult::NotSaved;
  SaveReason reason = SaveReason::None;
  protocol::DisplayBlock written{};             // what the save wrote, or meant to write
  std::optional<protocol::DisplayBlock> holds;  // what the read-back proved the phone holds
  // Why nothing was written, as the user was told it (a block not read, no copy kept, a
  // kept block the phone may not take); empty once something went out.
  std::string refusal;
  bool operator==(const SaveOutcome&) const = default;
};

// The status line after a save: its result in plain words, with the stored contrast.
std::string SaveStatusText(const SaveOutcome& outcome);

// The result as one word for scripts: "saved", "notSaved", "unconfirmed".
const char* SaveResultName(SaveResult result);
// The reason as one word: "notRead", "keptOld", ...; "" for None.
const char* SaveReasonName(SaveReason reason);

}  // namespace session
