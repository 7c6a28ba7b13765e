// SPDX-License-Identifier: GPL-3.0-or-later
// Live contrast, reset and save, and one exchange at a time.
#include "ServiceModeFixture.h"

using Lines = std::vector<std::string>;

namespace {
// Gives the frame in the form FramesSince lists it, with the value as two upper-case hex digits at
// the end: 20 becomes "05 02 07 10 14". Values must stay within 0 to 255, since a larger one would
// print more than two digits.
std::string ContrastFrame(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "05 02 07 10 %02X", value);
  return text;
}
}  // namespace

TEST(ContrastCaption, HexWithTwoUpperCaseDigits) {
  const struct {
    int position;
    const char* caption;
  } cases[] = {{0, "contrast: 0x00"}, {10, "contrast: 0x0A"}, {63, "contrast: 0x3F"},
               {127, "contrast: 0x7F"}, {255, "contrast: 0xFF"}};
  for (const auto& c : cases) EXPECT_EQ(session::ContrastCaption(c.position), c.caption);
}

// The mark is taken after the start, so the frames of the start itself are not counted. It never
// moves, so each later list holds the earlier frames too.
TEST_F(ServiceModeTest, TicksSendTheSliderOnlyWhenItChanged) {
  Start();
  auto mark = phone.received.size();
  Tick();
  Tick();
  EXPECT_EQ(FramesSince(mark), Lines{ContrastFrame(0x2C)}) << "the first tick sends the stored value";
  EXPECT_EQ(phone.liveContrast, 0x2C);

  form->selContrast->setValue(20);
  Tick();
  form->selContrast->setValue(30);
  // What counts is the value at the tick compared with the value last sent. The slider moved twice
  // here, but 20 was the last one sent, so this tick adds no frame.
  form->selContrast->setValue(20);  // back before the next tick
  Tick();
  form->selContrast->setValue(33);
  form->selContrast->setValue(34);  // positions passed over are never sent
  Tick();
  EXPECT_EQ(FramesSince(mark), (Lines{ContrastFrame(0x2C), ContrastFrame(20), ContrastFrame(34)}));
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x22");
}

TEST_F(ServiceModeTest, ContrastExchangeTimeouts) {
  Start();
  const auto mark = driver.calls.size();
  Tick();
  EXPECT_EQ(driver.CallsSince(mark),
            (Lines{"HungUp", "PurgeReceive", "PurgeTransmit", "Write " + ContrastFrame(0x2C),
                   "SetTimeouts 0 0 100 100 100", "Read 5", "SetTimeouts 0 0 500 100 100"}));
  EXPECT_NEAR(waitMs.back(), 100, 1);
}

TEST_F(ServiceModeTest, AFailedContrastWriteIsNotRepeated) {
  Start();
  // Counting from the writes already made picks the first write after the start, however many the
  // start needed.
  driver.FailCall("Write", driver.CallCount("Write") + 1, 1);
  Tick();
  // The slider has not moved since the failed send, so this tick must neither try again nor show a
  // second box. Only a new position, such as the 5 below, leads to another write.
  Tick();
  EXPECT_EQ(boxes.Texts(), Lines{"Error sending commands to COM Port"});
  form->selContrast->setValue(5);
  Tick();
  EXPECT_EQ(phone.liveContrast, 5);
}

TEST_F(ServiceModeTest, StoredContrastAboveTheRangeIsClampedOnTheWire) {
  phone.block[0] = 0x5A;  // 90 on a phone whose range ends at 63
  Start();
  EXPECT_EQ(form->selContrast->value(), 63);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x3F");
  // Only the slider is clamped. The block that was read keeps the phone's own byte, 0x5A, until a
  // save replaces it with the slider's 0x3F.
  EXPECT_EQ(Session().Reading().block.value()[0], 0x5A);
  Tick();
  EXPECT_EQ(phone.liveContrast, 0x3F);
  form->cmdSave->click();
  EXPECT_EQ(phone.block[0], 0x3F);
}

TEST_F(ServiceModeTest, SaveWritesTheBlockWithTheSliderValue) {
  phone.block = {0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Start();
  form->selContrast->setValue(42);  // not yet sent by a tick
  const auto mark = phone.received.size();
  // Has to be set up before the click, because the click returns only when the whole save is over.
  DuringWait(1, [&] { EXPECT_EQ(Status(), "writing Data"); EXPECT_TRUE(form->cmdReset->isHidden()); });
  form->cmdSave->click();
  // The check byte is the XOR of the bytes from 12 on: 12, 8F and 13 give 8E, the contrast 2A
  // makes it A4, and 01 to 09 together add 01, which ends in A5. The nine bytes after the contrast
  // go back as they were read.
  EXPECT_EQ(FramesSince(mark), (Lines{kWritePrepare,
                                      "14 10 04 12 8F 13 00 00 2A 01 02 03 04 05 06 07 08 09 A5",
                                      kReadBlock}))
      << "read back to confirm";
  EXPECT_EQ(Status(), "saved: the phone stores contrast 0x2A");
  EXPECT_FALSE(form->cmdReset->isHidden());
  EXPECT_EQ(phone.block[0], 42);
  Tick();
  EXPECT_EQ(phone.liveContrast, 42) << "the next tick sends it";

  form->selContrast->setValue(43);
  form->cmdSave->click();
  EXPECT_EQ(phone.block[0], 43) << "a second save writes the value of its moment";
}

TEST_F(ServiceModeTest, ShortBlockReplyLeavesEverythingAndBlocksTheSave) {
  phone.blockReplyLength = 10;  // two zeros, the header, four block bytes
  Start();
  // A short block does not fail the start: service mode is on, the slider stays at 0, and only the
  // save is refused.
  EXPECT_TRUE(Session().Reading().serviceModeActive);
  EXPECT_EQ(form->selContrast->value(), 0);
  EXPECT_FALSE(form->cmdReset->isHidden());
  const auto mark = phone.received.size();
  form->cmdSave->click();
  EXPECT_EQ(boxes.Texts(), Lines{"display settings not read, nothing written"});
  EXPECT_EQ(FramesSince(mark), Lines{});
}

// The answer behind thirty 00 bytes lies past the 30 bytes first asked for: the read goes
// on until it is whole, and its check byte proves it.
TEST_F(ServiceModeTest, ABlockBehindThirtyZeroBytesIsReadWhole) {
  phone.leadingZeros = 30;
  Start();
  EXPECT_TRUE(Session().Reading().block.has_value());
  EXPECT_EQ(form->selContrast->value(), 0x2C);
}

TEST_F(ServiceModeTest, AllZeroBlockReplyIsNoBlock) {
  phone.distort = [](vphone::FrameKind kind, ScriptedPhone::Bytes answer) {
    // Replaces the reply to the block read alone. Other replies pass unchanged, so the start still
    // gets through.
    if (kind == vphone::FrameKind::ReadBlock) answer.assign(30, 0x00);
    return answer;
  };
  Start();
  EXPECT_FALSE(Session().Reading().block.has_value());
  EXPECT_EQ(form->selContrast->value(), 0);
}

TEST_F(ServiceModeTest, ResetReadsTheStoredValueAndSendsItAtOnce) {
  Start();
  Tick();
  form->selContrast->setValue(50);
  Tick();
  const auto mark = phone.received.size();
  form->cmdReset->click();
  // The stored value goes out within the click because it differs from the 50 last sent. That send
  // counts for the ticks as well, so the next one has nothing to do.
  EXPECT_EQ(FramesSince(mark), (Lines{kReadBlock, ContrastFrame(0x2C)}));
  EXPECT_EQ(form->selContrast->value(), 0x2C);
  EXPECT_EQ(form->lblContrast->text(), "contrast: 0x2C");
  EXPECT_FALSE(form->cmdReset->isHidden());
  Tick();
  EXPECT_EQ(FramesSince(mark).size(), 2u) << "the next tick sends nothing";

  form->cmdReset->click();
  EXPECT_EQ(FramesSince(mark), (Lines{kReadBlock, ContrastFrame(0x2C), kReadBlock}))
      << "unchanged since the last send: nothing sent";
}

TEST_F(ServiceModeTest, ANewStartSendsTheStoredValueAgain) {
  Start();
  Tick();
  form->cmdExitServicemode->click();
  // A fresh phone has no contrast left over from the first session, so the 0x2C checked below can
  // only come from the second. The slider holds the same value as before, so the start has to
  // forget what was last sent.
  phone = ScriptedPhone{};
  Connect(driver, phone);
  Start();
  Tick();
  EXPECT_EQ(phone.liveContrast, 0x2C);
}

TEST_F(ServiceModeTest, SaveClickedDuringAContrastExchangeWaitsForItsReply) {
  Start();
  DuringWait(1, [&] { form->cmdSave->click(); });
  const auto mark = driver.calls.size();
  Tick();
  const Lines calls = driver.CallsSince(mark);
  const Lines expected{"HungUp", "PurgeReceive", "PurgeTransmit", "Write " + ContrastFrame(0x2C),
                       "SetTimeouts 0 0 100 100 100", "Read 5", "SetTimeouts 0 0 500 100 100",
                       "PurgeReceive", "PurgeTransmit", "Write " + std::string(kWritePrepare),
                       "Read 5"};
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + expected.size()), expected);
  EXPECT_EQ(phone.block[0], 0x2C) << "the save was carried out";
}

TEST_F(ServiceModeTest, TicksDuringASaveSendNothingAndTheNextOneSendsTheNewValue) {
  Start();
  Tick();
  form->selContrast->setValue(7);
  const auto mark = phone.received.size();
  // Ticks that fall into a save are dropped, not queued: three frames are all that come. The 7
  // still differs from the 0x2C last sent, so the first tick after the save sends it.
  DuringWait(1, [&] { Tick(); });
  DuringWait(2, [&] { Tick(); });
  form->cmdSave->click();
  EXPECT_EQ(FramesSince(mark).size(), 3u) << "prepare, block, read-back";
  EXPECT_EQ(FramesSince(mark)[0], kWritePrepare);
  Tick();
  EXPECT_EQ(FramesSince(mark).back(), ContrastFrame(7));
}

TEST_F(ServiceModeTest, ClicksDuringASaveRunInOrderAfterIt) {
  Start();
  const auto mark = phone.received.size();
  DuringWait(1, [&] {
    form->cmdSave->click();  // a second save
    form->cmdExitServicemode->click();
  });
  form->cmdSave->click();
  const Lines frames = FramesSince(mark);
  // Two saves of three frames and one exit frame make seven. The clicks made during the wait are
  // carried out in the order they came, so the exit is last.
  ASSERT_EQ(frames.size(), 7u);  // each save: prepare, block, read-back
  EXPECT_EQ(frames[0], kWritePrepare);
  EXPECT_EQ(frames[2], kReadBlock);
  EXPECT_EQ(frames[3], kWritePrepare);
  EXPECT_EQ(frames[6], kExit);
  EXPECT_FALSE(Session().Reading().serviceModeActive);
  EXPECT_FALSE(driver.DeviceOpen());
}

// The exit is queued first and ends service mode, so the save behind it finds no session to write
// in. No prepare frame may follow the exit frame.
TEST_F(ServiceModeTest, ASaveQueuedBehindAnExitIsDropped) {
  Start();
  const auto mark = phone.received.size();
  DuringWait(1, [&] {
    form->cmdExitServicemode->click();
    form->cmdSave->click();
  });
  Tick();
  EXPECT_EQ(FramesSince(mark), (Lines{ContrastFrame(0x2C), kExit}));
  EXPECT_FALSE(driver.DeviceOpen()) << "nothing re-opened the port after the exit";
}

TEST_F(ServiceModeTest, ResetDuringAContrastExchangeIsDeferred) {
  Start();
  form->selContrast->setValue(9);
  const auto mark = phone.received.size();
  // The reset's read must not cut into the exchange that is sending 9. Once it runs, the stored
  // 0x2C differs from that 9 and is sent as well.
  DuringWait(1, [&] { form->cmdReset->click(); });
  Tick();
  EXPECT_EQ(FramesSince(mark), (Lines{ContrastFrame(9), kReadBlock, ContrastFrame(0x2C)}));
}
