// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What may be restored into a phone: a block from a file goes in only when the file is
// one this program kept unchanged (or the person confirmed an older one), it was read
// from a phone of this model, and its contrast lies in the model's range. Every front-end
// that restores goes through PhoneSession::RestoreDisplaySettings, which asks this.
#include <string>

#include "protocol/Frames.h"

namespace session {

// A display block from a kept file, as a front-end hands it to the session.
struct KeptDisplayBlock {
  std::string source;  // the file, for the messages
  std::string model;   // the model text the file names, raw as the phone sent it
  protocol::DisplayBlock block{};
  bool digestMatched = false;    // the file is as this program kept it
  bool unprovenAccepted = false;  // the person confirmed a file without a digest
};

enum class RestoreRefusal {
  None,
  Unproven,       // the file has no digest, and the person did not confirm it
  ModelUnknown,   // the phone did not say its model
  OtherModel,     // kept from a phone of another model
  OutOfRange,     // its contrast lies beyond this phone's range
};

struct RestoreVerdict {
  RestoreRefusal refusal = RestoreRefusal::None;
  std::string text;  // one line: "not restored: F holds contrast 255 (0xFF), ...; nothing written"
};

// Whether the block may go into the phone that said rawModel (modelKnown: it said one)
// and takes contrasts up to maximum.
RestoreVerdict CheckRestore(const KeptDisplayBlock& kept, bool modelKnown, const std::string& rawModel,
                            int maximum);

}  // namespace session
