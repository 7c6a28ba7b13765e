// SPDX-License-Identifier: GPL-3.0-or-later
// Each stage of a session meeting each event a user or the world can bring: "cancel", a
// close of the host, the port failing (the device pulled), the phone falling silent. For
// each: what the phone received from that moment on, the messages, how the start ended,
// and what the window shows.
#include <gtest/gtest.h>

#include <optional>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;
using session::LargeButton;
using session::Stage;
using session::StartOutcome;

enum class Event { Cancel, Close, PortFailure, PortLost, Silence };

const char* Name(Event e) {
  switch (e) {
    case Event::Cancel: return "cancel";
    case Event::Close: return "close";
    case Event::PortFailure: return "port failure";
    case Event::PortLost: return "port lost";
    case Event::Silence: return "silence";
  }
  return "";
}

// The stages, by the status line the start shows while it waits in them.
const char* const kProbing = "waiting for power on...";
const char* const kBootPause = "phone powered on, loading boot...";
const char* const kWaitingForReady = "boot loaded, reseting phone and wait for boot...";
const char* const kIdentifying = "Servicemode ready (geting mobile)";
const char* const kBlockRead = "Servicemode ready (S45)";
const char* const kServiceMode = "";  // after the start, at a contrast send

const char* const kWriteError = "Error sending commands to COM Port";
const char* const kReadError = "can't read from COM Port";
const char* const kMayComeUp =
    "the phone did not answer in time to be let go: it may still come up in service mode. "
    "Switch the phone off";
const char* const kStopped =
    "the phone stopped answering: it may have restarted or lost power, so nothing more was "
    "sent to it. Switch the phone off, check the cable, then start again";

struct Case {
  const char* stage;
  Event event;
  int pingsBeforeReady;
  StartOutcome outcome;
  Stage after;                  // where the session stands once the start and the event are over
  std::optional<Lines> frames;  // received from the event on; none: not compared (silence)
  Lines boxes;
  LargeButton button;
  const char* status;  // nullptr: not compared (a closed host shows nothing)
  bool portOpen;
  int atWait = 1;  // the event comes in the n-th wait of its stage
};

const Case kCases[] = {
    // cancel: looked at after each probe and each unanswered ping, so one more probe
    // cycle or one more ping goes out; a start past its readiness loop completes. After
    // the boot ROM's A5 the phone is pinged until its service mode answers (two pings at
    // most), so that it hears the exit frame; one that does not answer is named.
    {kProbing, Event::Cancel, 1, StartOutcome::Cancelled, Stage::Idle, Lines{kProbe}, {},
     LargeButton::StartServiceMode, "", false},
    // in the pause of the probe the phone answered: the boot goes out all the same, and
    // the first unanswered ping ends the start, once a ping was answered
    {kProbing, Event::Cancel, 1, StartOutcome::Cancelled, Stage::Idle,
     Lines{kBootBlockHex, kPing, kPing, kExit}, {}, LargeButton::StartServiceMode,
     kWaitingForReady, false, 3},
    {kBootPause, Event::Cancel, 1, StartOutcome::Cancelled, Stage::Idle, Lines{kPing, kPing, kExit}, {},
     LargeButton::StartServiceMode, kWaitingForReady, false},
    // a ping answered at once leaves no look at the cancel: the start completes, its
    // frames those of a start without a cancel
    {kBootPause, Event::Cancel, 0, StartOutcome::Ready, Stage::InService,
     Lines{kPing, kPing, kPhoneInfo, kReadBlock}, {},
     LargeButton::ExitServicemode, kBlockRead, true},
    {kWaitingForReady, Event::Cancel, 1, StartOutcome::Cancelled, Stage::Idle, Lines{kPing, kExit}, {},
     LargeButton::StartServiceMode, "", false},
    // a phone that never gets ready, cancelled a few pings in: two pings more, no exit
    // frame into a phone that cannot hear it, and the user is told to switch it off
    {kWaitingForReady, Event::Cancel, 1000, StartOutcome::Cancelled, Stage::Idle, Lines{kPing, kPing},
     {kMayComeUp}, LargeButton::StartServiceMode, "", false, 3},
    {kIdentifying, Event::Cancel, 1, StartOutcome::Ready, Stage::InService, Lines{kPhoneInfo, kReadBlock}, {},
     LargeButton::ExitServicemode, kBlockRead, true},

    // close: the start ends at its next step; from the boot ROM's A5 on (read even when
    // the close came in the pause before it), the exit frame goes out once the service
    // mode answered, and nothing after it.
    {kProbing, Event::Close, 1, StartOutcome::Closed, Stage::Closed, Lines{kProbe}, {}, LargeButton::Cancel,
     nullptr, false},
    {kBootPause, Event::Close, 1, StartOutcome::Closed, Stage::Closed, Lines{kPing, kPing, kExit}, {},
     LargeButton::Cancel, nullptr, false},
    {kWaitingForReady, Event::Close, 1, StartOutcome::Closed, Stage::Closed, Lines{kPing, kExit}, {},
     LargeButton::Cancel, nullptr, false},
    {kWaitingForReady, Event::Close, 0, StartOutcome::Closed, Stage::Closed, Lines{kExit}, {},
     LargeButton::StartServiceMode, nullptr, false},
    {kIdentifying, Event::Close, 1, StartOutcome::Closed, Stage::Closed, Lines{kExit}, {},
     LargeButton::StartServiceMode, nullptr, false},
    {kBlockRead, Event::Close, 1, StartOutcome::Closed, Stage::Closed, Lines{kExit}, {},
     LargeButton::StartServiceMode, nullptr, false},
    {kServiceMode, Event::Close, 1, StartOutcome::Ready, Stage::Closed, Lines{kExit}, {},
     LargeButton::ExitServicemode, nullptr, false},

    // port failure: one message, then the start ends with the port closed and the window
    // idle; in service mode one message per failed exchange. While probing, the look for a
    // late answer ahead of the next probe is the first call to fail.
    {kProbing, Event::PortFailure, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kReadError},
     LargeButton::StartServiceMode, "", false},
    {kBootPause, Event::PortFailure, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kReadError},
     LargeButton::StartServiceMode, "", false},
    {kWaitingForReady, Event::PortFailure, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kReadError},
     LargeButton::StartServiceMode, "", false},
    {kIdentifying, Event::PortFailure, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kReadError},
     LargeButton::StartServiceMode, "", false},
    {kBlockRead, Event::PortFailure, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kReadError},
     LargeButton::StartServiceMode, "", false},
    {kServiceMode, Event::PortFailure, 1, StartOutcome::Ready, Stage::InService, Lines{}, {kWriteError},
     LargeButton::ExitServicemode, kBlockRead, true},

    // port lost: the system says the port went, outside any call of the session. Nothing
    // more is written, the exit frame neither; one message, and the start state.
    {kProbing, Event::PortLost, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    {kBootPause, Event::PortLost, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    {kWaitingForReady, Event::PortLost, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    // the boot ROM took the block and its service mode answers the ping under way: it
    // cannot be let go through a port that is gone
    {kWaitingForReady, Event::PortLost, 0, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    {kIdentifying, Event::PortLost, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    {kBlockRead, Event::PortLost, 1, StartOutcome::PortFailed, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},
    {kServiceMode, Event::PortLost, 1, StartOutcome::Ready, Stage::Idle, Lines{}, {kWriteError},
     LargeButton::StartServiceMode, "", false},

    // silence: the loops wait for the phone until the user gives up; a silent boot ROM
    // refuses the boot; a service mode that answered and then lets two exchanges in a row
    // pass without a byte gets nothing more, and the start ends with a message.
    {kProbing, Event::Silence, 1, StartOutcome::Cancelled, Stage::Idle, std::nullopt, {},
     LargeButton::StartServiceMode, "", false},
    {kBootPause, Event::Silence, 1, StartOutcome::BootRefused, Stage::BootRefused, Lines{},
     {"error starting servicemode"}, LargeButton::Cancel, kBootPause, false},
    {kWaitingForReady, Event::Silence, 1, StartOutcome::Cancelled, Stage::Idle, std::nullopt, {kMayComeUp},
     LargeButton::StartServiceMode, "", false},
    {kIdentifying, Event::Silence, 1, StartOutcome::PhoneStopped, Stage::Idle, Lines{kPing}, {kStopped},
     LargeButton::StartServiceMode, "", false},
    {kBlockRead, Event::Silence, 1, StartOutcome::PhoneStopped, Stage::Idle, Lines{kReadBlock}, {kStopped},
     LargeButton::StartServiceMode, "", false},
    {kServiceMode, Event::Silence, 1, StartOutcome::Ready, Stage::InService, Lines{"05 02 07 10 05"}, {},
     LargeButton::ExitServicemode, kBlockRead, true},
};

TEST(SessionStages, EachEventAtEachStage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(Name(c.event)) + " at \"" + c.stage + "\" (wait " +
                 std::to_string(c.atWait) + "), pings before ready " +
                 std::to_string(c.pingsBeforeReady));
    SessionRig rig;
    rig.phone.probesBeforeOn = 2;
    rig.phone.pingsBeforeReady = c.pingsBeforeReady;
    bool fired = false;
    bool closeDone = false;
    std::size_t mark = 0;
    int waitsAfter = 0;
    int waitsInStage = 0;
    const auto fire = [&] {
      fired = true;
      mark = rig.phone.received.size();
      switch (c.event) {
        case Event::Cancel:
          rig.session.Cancel();
          break;
        case Event::Close:
          rig.session.Close([&] { closeDone = true; });
          break;
        case Event::PortFailure:
          rig.driver.FailCall("Write", rig.driver.CallCount("Write") + 1);
          rig.driver.FailCall("Read", rig.driver.CallCount("Read") + 1);
          break;
        case Event::PortLost:
          rig.session.PortLost({serial::FailedCall::Write, kWriteError, "", "the adapter was pulled",
                                serial::FailureKind::Gone, 0, ""});
          break;
        case Event::Silence:  // not even what was under way arrives
          rig.phone.silent = true;
          rig.driver.received.clear();
          break;
      }
    };
    rig.seat.onWait = [&] {
      if (!fired && *c.stage != '\0' && rig.seat.state.status == c.stage &&
          ++waitsInStage == c.atWait)
        return fire();
      // A user who gives up on a phone that stays silent; a start that never ends fails.
      if (fired && ++waitsAfter == 50) rig.session.Cancel();
      ASSERT_LT(waitsAfter, 1000) << "the start did not end";
    };
    rig.Start();
    if (*c.stage == '\0') {
      ASSERT_EQ(rig.session.Reading().start, StartOutcome::Ready);
      rig.session.ContrastTick();  // the stored value goes out
      fire();
      rig.session.SetContrast(5);
      rig.session.ContrastTick();
    }
    ASSERT_TRUE(fired) << "the stage was never reached";

    EXPECT_EQ(rig.session.Reading().start, c.outcome);
    EXPECT_EQ(session::StageName(rig.session.Reading().stage), std::string(session::StageName(c.after)));
    if (c.frames) {
      EXPECT_EQ(rig.FramesSince(mark), *c.frames);
    }
    EXPECT_EQ(rig.seat.Shown(), c.boxes);
    EXPECT_EQ(rig.driver.DeviceOpen(), c.portOpen);
    EXPECT_EQ(session::Covering(rig.seat.state), c.button);
    if (c.status) {
      EXPECT_EQ(rig.seat.state.status, c.status);
    }
    EXPECT_EQ(rig.seat.state, rig.session.State()) << "the host saw the last state";

    if (c.event == Event::Close) {
      EXPECT_TRUE(closeDone);
      EXPECT_TRUE(rig.session.Reading().closed);
      EXPECT_FALSE(rig.session.Reading().serviceModeActive);
      // Closed: nothing a late click or tick asks for reaches the phone.
      const auto after = rig.phone.received.size();
      const int opens = rig.driver.CallCount("Open");
      rig.session.Reset();
      rig.session.Save();
      rig.session.SetContrast(9);
      rig.session.ContrastTick();
      rig.session.Start("COM1");
      EXPECT_EQ(rig.phone.received.size(), after);
      EXPECT_EQ(rig.driver.CallCount("Open"), opens);
    }
    if (c.outcome != StartOutcome::Ready) {
      EXPECT_FALSE(rig.session.Reading().serviceModeActive);
    }
    if (c.outcome == StartOutcome::Cancelled) {
      EXPECT_FALSE(rig.seat.state.sliderEnabled);
      EXPECT_FALSE(rig.seat.state.saveShown);
    }
  }
}

// The window's state as one value, at the points a user sees: before, in service mode,
// and after leaving it.
TEST(SessionStages, WhatTheWindowShows) {
  SessionRig rig;
  rig.phone.model = "S45";
  rig.phone.block = {0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  session::WindowState idle;
  EXPECT_EQ(rig.session.State(), idle);

  rig.Start();
  session::WindowState live;
  live.status = "Servicemode ready (S45)";
  live.exitShown = true;
  live.startReachable = false;
  live.resetShown = true;
  live.saveShown = true;
  live.sliderEnabled = true;
  live.sliderMaximum = 63;
  live.sliderPosition = 0x2C;
  live.leftCaption = "white";
  live.rightCaption = "black";
  live.contrastCaption = "contrast: 0x2C";
  live.timerOn = true;
  EXPECT_EQ(rig.seat.state, live);
  EXPECT_EQ(rig.seat.statuses,
            (Lines{"", "waiting for power on...", "phone powered on, loading boot...",
                   "boot loaded, reseting phone and wait for boot...",
                   "Servicemode ready (geting mobile)", "Servicemode ready (S45)"}));

  rig.session.ExitServiceMode();
  session::WindowState left = live;
  left.status = "";
  left.exitShown = false;
  left.startReachable = true;
  left.resetShown = false;
  left.saveShown = false;
  left.sliderEnabled = false;
  left.sliderPosition = 0;
  left.contrastCaption = "contrast: 0x00";
  left.timerOn = false;
  EXPECT_EQ(rig.seat.state, left) << "the profile stays until the next identification";
}

TEST(SessionStages, SliderKeepsItsPositionWithinItsRange) {
  SessionRig rig;
  rig.phone.model = "S55";  // large range first
  rig.phone.block[0] = 0x70;
  rig.Start();
  EXPECT_EQ(rig.session.State().sliderPosition, 0x70);
  rig.session.SetContrast(500);
  EXPECT_EQ(rig.session.State().sliderPosition, 127);
  rig.session.SetContrast(-3);
  EXPECT_EQ(rig.session.State().sliderPosition, 0);
  EXPECT_EQ(rig.session.State().contrastCaption, "contrast: 0x00");

  // A small-range phone next: the new maximum moves the position down with it.
  rig.session.ExitServiceMode();
  rig.phone = ScriptedPhone{};
  rig.phone.block[0] = 0x5A;  // stored above the small range
  rig.phone.probesBeforeOn = 0;
  rig.Start();
  EXPECT_EQ(rig.session.State().sliderMaximum, 63);
  EXPECT_EQ(rig.session.State().sliderPosition, 63);
  EXPECT_EQ(rig.session.Reading().block.value()[0], 0x5A);
}

}  // namespace
