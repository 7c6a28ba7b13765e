// SPDX-License-Identifier: GPL-3.0-or-later
// A block from a kept file goes into the phone only when the file is proven (or an older
// one confirmed), of the phone's model, with a contrast in the model's range: every
// front-end that restores meets the same checks, and a refused block sends no frame.
#include <gtest/gtest.h>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;
using session::SaveReason;
using session::SaveResult;

session::KeptDisplayBlock Kept(const std::string& model, protocol::Byte contrast, bool proven,
                               bool accepted = false) {
  return {"k.block", model, {contrast, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A}, proven, accepted};
}

}  // namespace

TEST(SessionRestore, OnlyAProvenBlockOfThisModelInItsRangeIsWritten) {
  const struct {
    const char* what;
    std::string phoneModel;  // S45: 0..63; S55: 0..127
    session::KeptDisplayBlock kept;
    const char* refusal;  // nullptr: written and read back
  } cases[] = {
      {"proven, at the top of 0..63", "S45", Kept("S45", 0x3F, true), nullptr},
      {"proven, one beyond 0..63", "S45", Kept("S45", 0x40, true),
       "not restored: k.block holds contrast 64 (0x40), beyond this phone's range 0..63; nothing written"},
      {"proven, FF", "S45", Kept("S45", 0xFF, true),
       "not restored: k.block holds contrast 255 (0xFF), beyond this phone's range 0..63; nothing written"},
      {"proven, at the top of 0..127", "S55", Kept("S55", 0x7F, true), nullptr},
      {"proven, 200 on 0..127", "S55", Kept("S55", 200, true),
       "not restored: k.block holds contrast 200 (0xC8), beyond this phone's range 0..127; nothing written"},
      {"another model", "S45", Kept("C55", 0x20, true),
       "not restored: k.block was read from a phone that said 'C55', this phone says 'S45'; nothing written"},
      {"no digest", "S45", Kept("S45", 0x20, false),
       "not restored: k.block has no digest, as the files of older versions, so nothing proves it "
       "unchanged; nothing written"},
      {"no digest, confirmed", "S45", Kept("S45", 0x20, false, true), nullptr},
      {"no digest, confirmed, out of range", "S45", Kept("S45", 0x41, false, true),
       "not restored: k.block holds contrast 65 (0x41), beyond this phone's range 0..63; nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionRig rig;
    rig.phone.model = c.phoneModel;
    rig.Start();
    ASSERT_TRUE(rig.session.Reading().block);
    const auto mark = rig.phone.received.size();
    const session::SaveOutcome outcome = rig.session.RestoreDisplaySettings(c.kept);
    if (c.refusal) {
      EXPECT_EQ(outcome.reason, SaveReason::NotRestorable);
      EXPECT_EQ(rig.FramesSince(mark), Lines{});
      EXPECT_EQ(rig.seat.Texts(), Lines{c.refusal});
    } else {
      EXPECT_EQ(outcome.result, SaveResult::Saved);
      EXPECT_EQ(rig.phone.block, c.kept.block);
    }
  }
}
