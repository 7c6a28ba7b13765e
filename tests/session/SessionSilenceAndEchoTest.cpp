// SPDX-License-Identifier: GPL-3.0-or-later
// Lines the team's own phone never plays: a phone that restarts while its contrast is
// moved (the boot ROM hears service frames as noise, or worse, as code), and a cable that
// gives back every byte it is sent. Wire bytes are written out here.
#include <gtest/gtest.h>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = FakeSerialDriver::Bytes;
using vphone::FrameKind;

const char* const kStopped =
    "the phone stopped answering: it may have restarted or lost power, so nothing more was "
    "sent to it. Switch the phone off, check the cable, then start again";

}  // namespace

// Restarted in service mode: the first contrast frame gets the boot ROM's silence, the next
// too; nothing follows them, the exit frame included, and the window is back at its start.
TEST(SessionSilence, APhoneThatRestartsInServiceModeGetsNoFurtherFrame) {
  SessionRig rig;
  rig.Start();
  ASSERT_TRUE(rig.session.Reading().serviceModeActive);
  rig.session.ContrastTick();  // the stored value goes out and is answered
  rig.phone.silent = true;     // a brown-out: the phone is back in its boot ROM
  const auto mark = rig.phone.received.size();
  for (int value : {0x10, 0x11, 0x12, 0x13}) {
    rig.session.SetContrast(value);
    rig.session.ContrastTick();
  }
  rig.session.Save();
  rig.session.ExitServiceMode();
  EXPECT_EQ(rig.FramesSince(mark), (Lines{"05 02 07 10 10", "05 02 07 10 11"}));
  EXPECT_EQ(rig.seat.Texts(), Lines{kStopped});
  const session::PhoneReading reading = rig.session.Reading();
  EXPECT_TRUE(reading.phoneStopped);
  EXPECT_FALSE(reading.serviceModeActive);
  EXPECT_FALSE(rig.driver.DeviceOpen());
  EXPECT_EQ(session::Covering(rig.seat.state), session::LargeButton::StartServiceMode);
  EXPECT_FALSE(rig.seat.state.sliderEnabled);
  EXPECT_FALSE(rig.seat.state.timerOn);
  // The next start is a start like any other.
  rig.phone = ScriptedPhone{};
  Connect(rig.driver, rig.phone);
  rig.Start();
  EXPECT_TRUE(rig.session.Reading().serviceModeActive);
  EXPECT_FALSE(rig.session.Reading().phoneStopped);
}

// A phone that answers late stays a phone that answers: its late bytes come in the drain.
TEST(SessionSilence, APhoneThatAnswersLateIsNoSilentOne) {
  SessionRig rig;
  rig.phone.lateMs[FrameKind::SetContrast] = 400;
  rig.Start();
  for (int value = 0x10; value < 0x18; ++value) {
    rig.session.SetContrast(value);
    rig.session.ContrastTick();
  }
  EXPECT_FALSE(rig.session.Reading().phoneStopped);
  EXPECT_TRUE(rig.session.Reading().serviceModeActive);
  EXPECT_EQ(rig.phone.liveContrast, 0x17);
  EXPECT_TRUE(rig.seat.Texts().empty());
}

// A cable whose send and receive wires are joined: every byte written comes back ahead of
// the phone's answer. The start, the save and the exit go as on a clean line.
TEST(SessionEcho, AnEchoingLineStartsAndSavesAsACleanOne) {
  for (const bool refuses : {false, true}) {
    SCOPED_TRACE(refuses ? "a phone that refuses the boot block" : "a good phone");
    SessionRig rig;
    rig.phone.answersBootBlock = !refuses;
    rig.driver.peer = [&rig](const Bytes& written) {
      Bytes line = written;  // the echo first
      const Bytes answer = rig.phone(written);
      line.insert(line.end(), answer.begin(), answer.end());
      return line;
    };
    rig.Start();
    if (refuses) {
      EXPECT_EQ(rig.session.Reading().start, session::StartOutcome::BootRefused);
      EXPECT_EQ(rig.seat.Texts(), Lines{"error starting servicemode"});
      EXPECT_EQ(rig.phone.received.back(), std::string(kBootBlockHex)) << "nothing after the refusal";
      continue;
    }
    ASSERT_EQ(rig.session.Reading().start, session::StartOutcome::Ready);
    EXPECT_EQ(rig.seat.state.status, "Servicemode ready (S45)");
    EXPECT_EQ(rig.session.Reading().block, (protocol::DisplayBlock{0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    rig.session.ContrastTick();
    rig.session.SetContrast(0x30);
    rig.session.Save();
    ASSERT_TRUE(rig.session.Reading().lastSave);
    EXPECT_EQ(rig.session.Reading().lastSave->result, session::SaveResult::Saved);
    const auto mark = rig.phone.received.size();
    rig.session.ExitServiceMode();
    EXPECT_EQ(rig.FramesSince(mark), Lines{kExit});
    EXPECT_EQ(rig.phone.block[0], 0x30);
    EXPECT_TRUE(rig.seat.Texts().empty());
  }
}
