// SPDX-License-Identifier: GPL-3.0-or-later
// Every write is bounded. A USB CDC or Bluetooth port that stops taking data holds a write
// for as long as the time-outs in force let it: with both write totals 0 that is for ever,
// and the window hangs for good, the exit frame at a logoff included.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SessionRig.h"
#include "serial/TimeoutRules.h"
#include "protocol/ServiceLink.h"
#include "session/ServiceSettings.h"

namespace {

using std::chrono::milliseconds;

// The longest frame the session writes is the display block's, under 40 bytes.
constexpr std::uint32_t kLongFrame = 40;

TEST(SessionWriteLimits, EveryTimeoutSettingBoundsWrites) {
  const struct {
    const char* name;
    session::TimeoutSetting setting;
  } settings[] = {
      {"probe", session::kProbeTimeouts},
      {"service", session::kServiceTimeouts},
      {"contrast reply", session::kContrastReplyTimeouts},
      {"after contrast", session::kAfterContrastTimeouts},
      {"drain", protocol::kDrainTimeouts},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    const auto limit = serial::WriteLimit(s.setting, kLongFrame);
    ASSERT_TRUE(limit) << "a write under these time-outs may wait for ever";
    // A stalled port costs at most this much before the session hears of it; the end of
    // a session is promised within about two seconds plus one exchange.
    EXPECT_LE(*limit, milliseconds(5000));
    EXPECT_GE(*limit, milliseconds(100)) << "too short for a frame on a slow adapter";
  }
}

// Whatever the session has set when it writes: probes, the boot block, identification,
// the block read, contrast frames, a save and the close's exit frame.
TEST(SessionWriteLimits, EveryWriteOfASessionMeetsABoundTheExitFrameToo) {
  SessionRig rig;
  std::vector<std::string> unbounded;
  int writes = 0;
  rig.driver.onCall = [&](const std::string& name) {
    if (name != "Write") return;
    ++writes;
    if (!serial::WriteLimit(rig.driver.timeouts, 1))
      unbounded.push_back("write " + std::to_string(writes) + " of the session");
  };
  rig.Start();
  rig.session.ContrastTick();
  rig.session.Save();
  const auto mark = rig.phone.received.size();
  rig.session.Close();
  ASSERT_EQ(rig.FramesSince(mark), std::vector<std::string>{kExit});
  EXPECT_GT(writes, 5);
  EXPECT_TRUE(unbounded.empty()) << ::testing::PrintToString(unbounded);
}

}  // namespace
