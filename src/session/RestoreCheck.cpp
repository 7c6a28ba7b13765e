// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/RestoreCheck.h"

#include "protocol/ModelProfile.h"
#include "session/WindowState.h"

namespace session {

// The tests run in order and the first that fails gives the verdict, so a block that is both
// unproven and out of range is refused as Unproven alone.
RestoreVerdict CheckRestore(const KeptDisplayBlock& kept, bool modelKnown, const std::string& rawModel,
                            int maximum) {
  const std::string file = kept.source;
  // Either flag is enough: a matching digest needs no confirmation.
  if (!kept.digestMatched && !kept.unprovenAccepted)
    return {RestoreRefusal::Unproven,
            "not restored: " + file + " has no digest, as the files of older versions, so nothing "
            "proves it unchanged; nothing written"};
  if (!modelKnown)
    return {RestoreRefusal::ModelUnknown,
            "not restored: this phone did not say its model, so " + file +
                " cannot be matched to it; nothing written"};
  // Raw texts are compared; escaping happens only for the message, which must stay one printable
  // line.
  if (rawModel != kept.model)
    return {RestoreRefusal::OtherModel,
            "not restored: " + file + " was read from a phone that said '" +
                protocol::PrintableText(kept.model) + "', this phone says '" +
                protocol::PrintableText(rawModel) + "'; nothing written"};
  const int contrast = kept.block[0];
  // The maximum itself passes: with a maximum of 63, contrast 63 goes through and 64 is refused.
  if (contrast > maximum)
    return {RestoreRefusal::OutOfRange,
            "not restored: " + file + " holds contrast " + std::to_string(contrast) + " (" +
                ContrastHex(contrast) + "), beyond this phone's range 0.." + std::to_string(maximum) +
                "; nothing written"};
  // The default verdict: refusal None and an empty text.
  return {};
}

}  // namespace session
