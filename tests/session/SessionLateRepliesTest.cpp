// SPDX-License-Identifier: GPL-3.0-or-later
// A phone that answers in order but late, or whose answers arrive cut, lengthened or
// garbled: a reply is taken only when it is the answer to its frame, late bytes are
// drained before the next frame, and a save writes back only the block the phone said,
// with its contrast byte changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "SessionRig.h"

namespace {

using Bytes = FakeSerialDriver::Bytes;
using Lines = std::vector<std::string>;
using vphone::FrameKind;

// The block stored in the phone: 0x11 and 0x13 among its bytes, FF and 7F too.
const protocol::DisplayBlock kStored{0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};

struct LateRig : SessionRig {
  LateRig() {
    phone.model = "S45i";  // large range: every stored contrast fits the slider
    phone.block = kStored;
    phone.leadingZeros = 0;
  }
  // The block the phone holds after a save, compared with what it held before.
  bool OnlyContrastChanged(int contrast) const {
    protocol::DisplayBlock expected = kStored;
    expected[0] = static_cast<protocol::Byte>(contrast);
    return phone.block == expected;
  }
};

// The user moves the slider, the tick sends it, then "reset" and "save": the contrast
// frame's acknowledgement comes after the read's 100 ms limit, while the next frame is
// already on its way.
TEST(SessionLateReplies, ALateAcknowledgementNeverLeadsTheNextReply) {
  const struct {
    const char* what;
    long long lateMs;
    bool reset;
  } cases[] = {
      {"280 ms, then reset and save", 280, true},
      {"280 ms, then save", 280, false},
      {"150 ms, then reset and save", 150, true},
      {"on time", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LateRig rig;
    rig.phone.lateMs[FrameKind::SetContrast] = c.lateMs;
    rig.Start();
    ASSERT_TRUE(rig.session.Reading().serviceModeActive);
    rig.session.ContrastTick();  // the stored 2A goes out
    rig.session.SetContrast(0x30);
    rig.session.ContrastTick();
    if (c.reset) {
      rig.session.Reset();
      EXPECT_EQ(rig.session.State().sliderPosition, 0x2A) << "the stored contrast, not a shifted byte";
      rig.session.SetContrast(0x31);
    }
    EXPECT_EQ(rig.session.Reading().block, kStored);
    rig.session.Save();
    EXPECT_TRUE(rig.OnlyContrastChanged(c.reset ? 0x31 : 0x30));
    EXPECT_TRUE(rig.seat.boxes.empty());
  }
}

// An answer that does not bring the block whole is no block: the block and the slider stay
// as the last good read left them, and a save writes that block.
TEST(SessionLateReplies, AnAnswerCutShortIsNoBlock) {
  const struct {
    const char* what;
    std::function<Bytes(Bytes)> change;
  } cases[] = {
      {"cut after the block's fifth byte", [](Bytes b) { b.resize(9); return b; }},
      {"only 00 bytes", [](Bytes b) { return Bytes(b.size(), 0x00); }},
      {"each read cut at another place",
       [cut = std::make_shared<std::size_t>(6)](Bytes b) {
         b.resize(++*cut % 13);
         return b;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LateRig rig;
    rig.Start();
    ASSERT_TRUE(rig.session.Reading().block.has_value());
    rig.session.SetContrast(0x10);
    rig.phone.distort = [&](FrameKind kind, Bytes answer) {
      return kind == FrameKind::ReadBlock ? c.change(std::move(answer)) : answer;
    };
    rig.session.Reset();
    EXPECT_EQ(rig.session.Reading().block, kStored);
    EXPECT_EQ(rig.session.State().sliderPosition, 0x10) << "the slider stays where it was";
    rig.phone.distort = nullptr;
    rig.session.Save();
    EXPECT_TRUE(rig.OnlyContrastChanged(0x10));
  }
}

// A start whose only block reads came back cut short writes nothing at all.
TEST(SessionLateReplies, NoGoodBlockSinceTheStartMeansNothingWritten) {
  LateRig rig;
  rig.phone.distort = [](FrameKind kind, Bytes answer) {
    if (kind == FrameKind::ReadBlock) answer.resize(12);
    return answer;
  };
  rig.Start();
  EXPECT_FALSE(rig.session.Reading().block.has_value());
  EXPECT_EQ(rig.session.State().sliderPosition, 0);
  const auto mark = rig.phone.received.size();
  rig.session.Save();
  EXPECT_EQ(rig.seat.Shown(), Lines{"display settings not read, nothing written"});
  EXPECT_EQ(rig.FramesSince(mark), Lines{});
  EXPECT_EQ(rig.phone.block, kStored);
}

// A model answer cut short gives no model: the start goes on as with a phone that did not
// answer (the range both profiles share), and no text is made up of stray bytes.
TEST(SessionLateReplies, AModelAnswerCutShortIsNoModel) {
  LateRig rig;
  rig.phone.distort = [](FrameKind kind, Bytes answer) {
    if (kind == FrameKind::PhoneInfo) answer.resize(15);
    return answer;
  };
  rig.Start();
  EXPECT_EQ(rig.session.Reading().model, "");
  EXPECT_EQ(rig.seat.state.status, "Servicemode ready (model unknown)");
  EXPECT_EQ(rig.seat.state.sliderMaximum, 63);
}

// What came late is read off the line before the next frame, and purged with it: the
// drain waits for a quiet line, and keeps the time-outs that were in force.
TEST(SessionLateReplies, TheDrainWaitsForAQuietLineThenPurges) {
  LateRig rig;
  rig.phone.lateMs[FrameKind::SetContrast] = 280;
  rig.Start();
  rig.session.ContrastTick();
  const auto mark = rig.driver.calls.size();
  rig.session.Reset();
  EXPECT_EQ(rig.driver.CallsSince(mark),
            (Lines{"SetTimeouts 100 0 500 100 100", "Read 500", "SetTimeouts 0 0 100 100 100", "Read 500",
                   "SetTimeouts 0 0 500 100 100",
                   "PurgeReceive", "PurgeTransmit", "Write 14 08 1C 14 8F 13 00 00 0A 00 82",
                   "Read 30"}));
  EXPECT_EQ(rig.driver.InFlight(), 0u);
}

}  // namespace

// The boot ROM's A0 may come after the probe's read gave up (a slow host: a browser tab
// under load): it still answers that probe, and the boot block goes next. A further 55
// would be taken by the ROM for the block's count byte, and the phone would never boot.
TEST(SessionLateReplies, ALateA0AnswersItsProbe) {
  const struct {
    const char* what;
    long long lateMs;
  } cases[] = {
      {"at once", 0},
      {"within the read", 70},
      {"after the read gave up, in the pause before the next probe", 106},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LateRig rig;
    rig.phone.probesBeforeOn = 2;
    rig.phone.probeLateMs = c.lateMs;
    int waits = 0;
    rig.seat.onWait = [&] {
      if (++waits == 200) rig.session.Cancel();  // a start that never ends fails below
    };
    rig.Start();
    EXPECT_TRUE(rig.session.Reading().serviceModeActive);
    EXPECT_FALSE(rig.phone.botched) << "a probe went out after the boot ROM's answer";
    EXPECT_EQ(std::count(rig.phone.received.begin(), rig.phone.received.end(), "55"), 3);
    EXPECT_TRUE(rig.seat.boxes.empty());
  }
}
