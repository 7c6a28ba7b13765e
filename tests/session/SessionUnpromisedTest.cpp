// SPDX-License-Identifier: GPL-3.0-or-later
// A phone that keeps only what it promises (every other reply byte drawn anew for each
// reply), on a clean line and on one that echoes what is sent: the session finds the
// model, its range and the block, saves, reads back and lets the phone go, as with the
// plain phone. Many seeds, cheaply: the clock is virtual.
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionRig.h"

namespace {

using session::SaveResult;

const protocol::DisplayBlock kStored{0x2C, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
// kStored with contrast 0x70: check 8E ^ 0D ^ 11 ^ ... ^ 1A = 12, ^ 70 = 62.
const char* const kWrite70 = "14 10 04 12 8F 13 00 00 70 0D 11 13 0A 03 00 FF 7F 1A 62";

}  // namespace

TEST(SessionUnpromised, StartSaveAndExitWhateverTheUnpromisedBytesHold) {
  for (const bool echo : {false, true}) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (echo ? ", echoing line" : ""));
      SessionRig rig;
      rig.phone.model = "Q55";  // the large range: an unknown model would get 0..63
      rig.phone.block = kStored;
      rig.phone.varySeed = seed;
      rig.driver.echo = echo;
      rig.Start();
      const auto reading = rig.session.Reading();
      ASSERT_TRUE(reading.serviceModeActive) << rig.seat.state.status;
      EXPECT_EQ(reading.rawModel, "Q55");
      EXPECT_TRUE(reading.modelKnown);
      EXPECT_EQ(rig.seat.state.status, "Servicemode ready (Q55)");
      EXPECT_EQ(rig.seat.state.sliderMaximum, 127);
      EXPECT_EQ(reading.block, kStored);
      EXPECT_EQ(rig.seat.state.sliderPosition, 0x2C);

      rig.session.SetContrast(0x70);
      rig.session.ContrastTick();
      EXPECT_EQ(rig.phone.liveContrast, 0x70);
      const std::size_t mark = rig.phone.received.size();
      const session::SaveOutcome saved = rig.session.SaveDisplaySettings();
      EXPECT_EQ(saved.result, SaveResult::Saved);
      EXPECT_EQ(rig.phone.block[0], 0x70);
      EXPECT_EQ(rig.seat.state.status, "saved: the phone stores contrast 0x70");
      const auto save = rig.FramesSince(mark);
      ASSERT_GE(save.size(), 3u);
      EXPECT_EQ(save[0], kWritePrepare);
      EXPECT_EQ(save[1], kWrite70);
      EXPECT_TRUE(std::all_of(save.begin() + 2, save.end(), [](const std::string& f) { return f == kReadBlock; }))
          << "only the read-back after the block";

      rig.session.ExitServiceMode();
      EXPECT_FALSE(rig.session.Reading().serviceModeActive);
      EXPECT_EQ(rig.phone.received.back(), kExit);
      EXPECT_TRUE(rig.seat.boxes.empty());
    }
  }
}
