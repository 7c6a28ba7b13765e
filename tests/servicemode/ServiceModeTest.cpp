// SPDX-License-Identifier: GPL-3.0-or-later
// Entering and leaving service mode, over the scripted driver and phone.
#include <QComboBox>

#include "ServiceModeFixture.h"
#include "protocol/ExchangeGate.h"

using Lines = std::vector<std::string>;

// The phone stays at its scripted defaults, so the probe and the ping are both repeated before
// they succeed. The last of the three pings belongs to the identification, after the readiness
// loop has had its answer.
TEST_F(ServiceModeTest, WholeStartOfASmallRangePhone) {
  Start();
  EXPECT_EQ(phone.received, (Lines{kProbe, kProbe, kProbe, BootBlockHex(), kPing, kPing, kPing,
                                   kPhoneInfo, kReadBlock}));
  EXPECT_EQ(statuses, (Lines{"waiting for power on...", "phone powered on, loading boot...",
                             "boot loaded, reseting phone and wait for boot...",
                             "Servicemode ready (geting mobile)", "Servicemode ready (S45)"}));
  EXPECT_EQ(Status(), "Servicemode ready (S45)");
  // OnWait records the time left until the deadline, cut to whole milliseconds, so a 10 ms pause
  // may be recorded as 9.
  EXPECT_NEAR(waitMs.front(), 10, 1) << "probe cycles pause 10 ms";
  EXPECT_TRUE(Session().Reading().serviceModeActive);
  EXPECT_TRUE(boxes.boxes.empty());

  EXPECT_EQ(form->selContrast->maximum(), 63);
  EXPECT_EQ(form->lblBlackBlue->text(), "white");
  EXPECT_EQ(form->lblWhite->text(), "black");
  // The slider starts at the contrast read from the phone, which is the first byte of its display
  // block; 0x2C is 44, inside the 0 to 63 range.
  EXPECT_EQ(form->selContrast->value(), 0x2C);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x2C");
  EXPECT_TRUE(form->selContrast->isEnabled());
  EXPECT_TRUE(form->cmdStop->isHidden());
  EXPECT_FALSE(form->cmdExitServicemode->isHidden());
  EXPECT_FALSE(form->cmdReset->isHidden());
  EXPECT_FALSE(form->cmdSave->isHidden());
  EXPECT_TRUE(form->SetContrastTimer->isActive());
  EXPECT_EQ(form->SetContrastTimer->interval(), 120);
  EXPECT_EQ(Session().Reading().block, phone.block);
}

// With both counts at 0 the first probe and the first ping are answered, so no repeats blur the
// order of calls. The time-outs change between the boot answer and the first ping, and the line is
// set a second time there.
TEST_F(ServiceModeTest, LineAndTimeoutsOfTheStart) {
  phone.probesBeforeOn = 0;
  phone.pingsBeforeReady = 0;
  Start();
  const Lines expected{
      "Open COM1", "GetLineState", "SetLineState 57600 8 0 2", "SetTimeouts 0 0 100 100 100",
      "PurgeReceive", "PurgeTransmit", "Write 55", "Read 2",
      "PurgeReceive", "PurgeTransmit", "Write " + BootBlockHex(), "Read 1",
      "SetTimeouts 100 100 500 100 100", "GetLineState", "SetLineState 57600 8 0 2",
      "PurgeReceive", "PurgeTransmit", "Write 02 01 03 14", "Read 5"};
  // Only the calls up to the first ping's read are compared; this check must stop the test on a
  // shorter list, or the range below would run past its end.
  ASSERT_GE(driver.calls.size(), expected.size());
  EXPECT_EQ(Lines(driver.calls.begin(), driver.calls.begin() + expected.size()), expected);
}

TEST_F(ServiceModeTest, LargeRangePhone) {
  phone.model = "S55";
  // 0x5A is 90, above the small range's 63, so the slider can show it only if the maximum was
  // raised to 127 before the value was set.
  phone.block[0] = 0x5A;
  Start();
  EXPECT_EQ(Status(), "Servicemode ready (S55)");
  EXPECT_EQ(form->selContrast->maximum(), 127);
  EXPECT_EQ(form->lblBlackBlue->text(), "blue");
  EXPECT_EQ(form->lblWhite->text(), "white");
  EXPECT_EQ(form->selContrast->value(), 0x5A);
}

// A probe reads two bytes ("Read 2" in the list of calls above), and an answer in either position
// has to count.
TEST_F(ServiceModeTest, AnswerInTheSecondByteEndsTheProbing) {
  phone.answerInSecondByte = true;
  Start();
  EXPECT_TRUE(Session().Reading().serviceModeActive);
}

// Besides the frame and the port, this pins what the window resets: the slider returns to 0 and
// its timer stops, so nothing more is sent to a closed port.
TEST_F(ServiceModeTest, ExitEndsServiceModeAndClosesThePort) {
  Start();
  const auto mark = phone.received.size();
  form->cmdExitServicemode->click();
  EXPECT_EQ(FramesSince(mark), Lines{kExit});
  EXPECT_EQ(driver.calls.back(), "Close");
  EXPECT_FALSE(driver.DeviceOpen());
  EXPECT_FALSE(Session().Reading().serviceModeActive);
  EXPECT_FALSE(form->SetContrastTimer->isActive());
  EXPECT_FALSE(form->selContrast->isEnabled());
  EXPECT_EQ(form->selContrast->value(), 0);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x00");
  EXPECT_TRUE(form->cmdSave->isHidden());
  EXPECT_TRUE(form->cmdReset->isHidden());
  EXPECT_TRUE(form->cmdExitServicemode->isHidden());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(form->selContrast->maximum(), 63) << "the profile stays until the next phone";
}

// "cancel" at each stage of a start is one table in the session's own tests
// (SessionStagesTest); the window's part, the click reaching the session at once, is in
// WindowEventsTest.

TEST_F(ServiceModeTest, NoBootAnswer) {
  struct Case {
    const char* what;
    std::uint8_t answer;
    bool answers;
  };
  for (const Case c : {Case{"wrong byte", 0x5A, true}, Case{"no answer", 0, false},
                       Case{"the probe answer again", 0xA0, true}}) {
    Reset();
    phone.bootAnswer = c.answer;
    phone.answersBootBlock = c.answers;
    Start();
    EXPECT_EQ(boxes.Texts(), Lines{"error starting servicemode"}) << c.what;
    EXPECT_FALSE(form->cmdStop->isHidden()) << c.what;
    EXPECT_EQ(Status(), "phone powered on, loading boot...") << c.what;
    EXPECT_FALSE(driver.DeviceOpen()) << c.what << ": a failed boot does not hold the port";
    // The start ended by itself here, so no cancel request may be left over from it.
    EXPECT_FALSE(Session().Reading().cancelRequested);
    form->cmdStop->click();
    EXPECT_TRUE(form->cmdStop->isHidden());
    EXPECT_EQ(Status(), "");
    boxes.Clear();
  }
}

TEST_F(ServiceModeTest, APortThatFailsInsideTheBootLoopsEndsTheStartAfterOneMessage) {
  struct Failure {
    const char* call;
    int from;
  };
  struct Case {
    const char* what;
    int probesBeforeOn;
    int pingsBeforeReady;
    std::vector<Failure> failures;
    const char* message;
  };
  const Case cases[] = {
      {"probe read", 5, 1, {{"Read", 3}}, "can't read from COM Port"},
      {"probe write", 5, 1, {{"Write", 2}}, "Error sending commands to COM Port"},
      // The look for a late answer ahead of the second probe reads first.
      {"device gone while probing", 5, 1, {{"Write", 2}, {"Read", 2}}, "can't read from COM Port"},
      // Reads: the probe, the boot answer, then the first ping.
      {"ping read", 0, 1000, {{"Read", 3}}, "can't read from COM Port"},
      // Writes: the probe, the boot block, the first ping, then the second.
      {"ping write", 0, 1000, {{"Write", 4}}, "Error sending commands to COM Port"},
      // The unanswered first ping is drained before the second: that read fails first.
      {"device gone while waiting for ready", 0, 1000, {{"Write", 4}, {"Read", 4}},
       "can't read from COM Port"},
  };
  for (const auto& c : cases) {
    Reset();
    phone.probesBeforeOn = c.probesBeforeOn;
    phone.pingsBeforeReady = c.pingsBeforeReady;
    for (const auto& f : c.failures) driver.FailCall(f.call, f.from);
    Start();
    EXPECT_EQ(boxes.Texts(), Lines{c.message}) << c.what;
    EXPECT_FALSE(driver.DeviceOpen()) << c.what;
    EXPECT_TRUE(form->cmdStop->isHidden()) << c.what;
    EXPECT_EQ(Status(), "") << c.what;
    EXPECT_FALSE(Session().Reading().serviceModeActive) << c.what;
    boxes.Clear();
  }
}

// The window's list offers only COM1 while the driver knows only COM2, so the open is refused
// before any frame is sent.
TEST_F(ServiceModeTest, APortThatCannotBeOpenedChangesNothing) {
  driver.devices = {"COM2"};
  Start();
  EXPECT_EQ(boxes.Texts(), Lines{"Error opening the port: COM1. Port already in use?"});
  EXPECT_TRUE(form->cmdStop->isHidden());
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(phone.received.empty());
}

// A phone whose pings go unanswered at identification said no model: it gets the range
// both profiles share, whatever the phone before it had.
TEST_F(ServiceModeTest, NotReadyAtIdentificationGivesTheSharedRange) {
  // A first phone with the small range, then one that drops out at identification.
  Start();
  form->cmdExitServicemode->click();
  phone = ScriptedPhone{};
  phone.model = "S55";
  phone.pingsBeforeReady = 1;
  Connect(driver, phone);
  // The readiness loop's good answer, then answers of noise to the identification's pings.
  int pings = 0;
  phone.distort = [&pings](vphone::FrameKind kind, ScriptedPhone::Bytes answer) {
    if (kind == vphone::FrameKind::Ping && ++pings > 2) return ScriptedPhone::Bytes{0x02, 0x02, 0x00, 0x14, 0xAB};
    return answer;
  };
  Start();
  EXPECT_EQ(Status(), "Servicemode ready (model unknown)");
  EXPECT_EQ(form->selContrast->maximum(), 63);
  EXPECT_EQ(form->lblBlackBlue->text(), "low");
  EXPECT_EQ(form->lblWhite->text(), "high");
}

// The ready status and the exit button appear before the display block has been read, so a user
// can click in between. The click is remembered, and the exit frame follows once the start is
// done.
TEST_F(ServiceModeTest, ExitClickedDuringTheStartWaitsUntilTheStartIsDone) {
  DuringWaitWithStatus("Servicemode ready (S45)", [&] {
    ASSERT_FALSE(form->cmdExitServicemode->isHidden());
    const auto before = driver.calls.size();
    form->cmdExitServicemode->click();
    EXPECT_EQ(driver.calls.size(), before) << "the click touched the port during the read";
    EXPECT_EQ(phone.received.back(), kReadBlock) << "nothing sent during the block read";
  });
  Start();
  EXPECT_EQ(phone.received.back(), kExit);
  EXPECT_FALSE(Session().Reading().serviceModeActive);
  EXPECT_TRUE(form->cmdExitServicemode->isHidden());
  EXPECT_FALSE(form->SetContrastTimer->isActive());
  EXPECT_FALSE(driver.DeviceOpen());
  EXPECT_EQ(Status(), "");
}

// A phone that leaves 1000 probes unanswered keeps the start in its probing loop, so the second
// wait falls inside it. The click on "cancel" is what lets the outer Start return.
TEST_F(ServiceModeTest, NoSecondStartWhileOneRuns) {
  phone.probesBeforeOn = 1000;
  int opens = 0;
  DuringWait(2, [&] {
    opens = driver.CallCount("Open");
    form->cmdStartBoot->click();
    EXPECT_EQ(driver.CallCount("Open"), opens);
    form->cmdStop->click();
  });
  Start();
  // Counted again after the start has ended, so a second start that was merely put off would show
  // here too.
  EXPECT_EQ(driver.CallCount("Open"), 1);
}
