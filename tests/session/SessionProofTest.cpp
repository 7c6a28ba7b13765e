// SPDX-License-Identifier: GPL-3.0-or-later
// Phones and cables that misbehave as real ones do: noise, a changed byte, a phone that
// restarts or refuses, a pulled cable, a model that never comes. For each, what reaches the
// phone (never a block it did not prove, the exit frame once the boot ROM took the boot
// block) and what the session reports (saved only when read back equal).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "SessionRig.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = ScriptedPhone::Bytes;
using session::SaveReason;
using session::SaveResult;
using vphone::FrameKind;

const protocol::DisplayBlock kStored{0x2C, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
// The block frame that writes kStored with contrast 0x28.
const char* const kWrite28 = "14 10 04 12 8F 13 00 00 28 0D 11 13 0A 03 00 FF 7F 1A 3A";

int Count(const Lines& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Changes the nth answer (1-based) of a kind, the others pass as the phone sent them.
std::function<Bytes(FrameKind, Bytes)> OnNth(FrameKind kind, int nth,
                                             std::function<Bytes(Bytes)> change) {
  auto seen = std::make_shared<int>(0);
  return [=](FrameKind k, Bytes answer) {
    if (k != kind || ++*seen != nth) return answer;
    return change(std::move(answer));
  };
}

// Flips bits of one byte of an answer.
std::function<Bytes(Bytes)> Flip(std::size_t at, protocol::Byte mask) {
  return [=](Bytes answer) {
    if (at < answer.size()) answer[at] ^= mask;
    return answer;
  };
}

struct Case {
  const char* what;
  std::function<void(SessionRig&)> arrange;
  // What the start shows and what the save tells.
  int sliderMaximum;
  bool blockProven;
  std::optional<SaveResult> result;
  SaveReason reason;
  // What reaches the phone.
  bool blockFrameSent;
  int blockReads;  // read-block frames, the save's read-back included
};

}  // namespace

TEST(SessionProof, WhatReachesThePhoneAndWhatIsReported) {
  const Case cases[] = {
      {"a clean phone", [](SessionRig&) {}, 127, true, SaveResult::Saved, SaveReason::None, true, 2},
      // n = 0E: the old rule checked only n = 0C, so a changed block byte passed.
      {"a changed block byte in an n = 0E answer",
       [](SessionRig& rig) {
         rig.phone.longBlockAnswer = true;
         rig.phone.distort = OnNth(FrameKind::ReadBlock, 1, Flip(6, 0x04));
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 3},
      // Twenty 00 bytes push the check byte past the 30 bytes asked for.
      {"a changed block byte behind twenty 00 bytes",
       [](SessionRig& rig) {
         rig.phone.leadingZeros = 20;
         rig.phone.distort = OnNth(FrameKind::ReadBlock, 1, Flip(26, 0x04));
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 3},
      {"every read changed differently",
       [](SessionRig& rig) {
         auto reads = std::make_shared<int>(0);
         rig.phone.distort = [reads](FrameKind kind, Bytes answer) {
           if (kind == FrameKind::ReadBlock) answer[6] ^= static_cast<protocol::Byte>(++*reads);
           return answer;
         };
       },
       127, false, SaveResult::NotSaved, SaveReason::NotRead, false, 3},
      {"answers with no valid check byte",
       [](SessionRig& rig) {
         rig.phone.distort = [](FrameKind kind, Bytes answer) {
           if (kind == FrameKind::ReadBlock) answer.back() ^= 0xFF;
           return answer;
         };
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 4},
      {"the phone refuses the block",
       [](SessionRig& rig) { rig.phone.refusesWrite = true; },
       127, true, SaveResult::NotSaved, SaveReason::KeptOld, true, 2},
      {"the cable pulled once the block went out",
       [](SessionRig& rig) {
         rig.phone.onFrame = [&rig](FrameKind kind) {
           if (kind == FrameKind::WriteBlock) rig.driver.FailCall("Read", rig.driver.CallCount("Read") + 1);
         };
       },
       127, true, SaveResult::Unconfirmed, SaveReason::NotReadBack, true, 1},
      // Bytes 0 to 3 of the model answer are the phone's: the model text stands behind them.
      {"a model answer whose header is noise",
       [](SessionRig& rig) {
         rig.phone.distort = [](FrameKind kind, Bytes answer) {
           if (kind == FrameKind::PhoneInfo) std::fill(answer.begin(), answer.begin() + 4, 0xFF);
           return answer;
         };
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 2},
      // Any five bytes answer the prepare and write frames: five 00 bytes, another type.
      {"acknowledgements of another type and of zeros",
       [](SessionRig& rig) {
         rig.phone.distort = [](FrameKind kind, Bytes answer) {
           if (kind == FrameKind::WritePrepare) return Bytes{0x33, 0x44, 0x55, 0x66, 0x77};
           if (kind == FrameKind::WriteBlock || kind == FrameKind::SetContrast) return Bytes(5, 0x00);
           return answer;
         };
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 2},
      // Two reads prove the block by its ten bytes; the bytes around them may differ.
      {"a block answer whose filler varies",
       [](SessionRig& rig) {
         auto reads = std::make_shared<int>(0);
         rig.phone.distort = [reads](FrameKind kind, Bytes answer) {
           if (kind != FrameKind::ReadBlock) return answer;
           const auto k = static_cast<std::size_t>(2);
           answer[k + 1] ^= static_cast<protocol::Byte>(0x40 + ++*reads);
           answer[k + 3] = static_cast<protocol::Byte>(0x90 + *reads);
           answer.back() ^= static_cast<protocol::Byte>(*reads);
           return answer;
         };
       },
       127, true, SaveResult::Saved, SaveReason::None, true, 4},
      // Byte 3 of an answer is the phone's: a right header and the model where it belongs.
      {"a C55 whose answer's byte 3 is 5A",
       [](SessionRig& rig) {
         rig.phone.model = "C55";
         rig.phone.distort = [](FrameKind kind, Bytes answer) {
           if (kind == FrameKind::PhoneInfo) answer[3] = 0x5A;
           return answer;
         };
       },
       63, true, SaveResult::Saved, SaveReason::None, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionRig rig;
    rig.phone.block = kStored;
    rig.phone.model = "Q55";  // the large range: a fall-back to the small one shows
    c.arrange(rig);
    rig.Start();
    const session::PhoneReading started = rig.session.Reading();
    ASSERT_EQ(started.start, session::StartOutcome::Ready);
    EXPECT_EQ(rig.session.State().sliderMaximum, c.sliderMaximum);
    EXPECT_EQ(started.block.has_value(), c.blockProven);
    if (started.block) {
      EXPECT_EQ(*started.block, kStored);
    }

    rig.session.ContrastTick();
    rig.session.SetContrast(0x28);
    rig.session.Save();
    const auto save = rig.session.Reading().lastSave;
    ASSERT_EQ(save.has_value(), c.result.has_value());
    if (save) {
      EXPECT_EQ(save->result, *c.result);
      EXPECT_EQ(save->reason, c.reason);
    }
    rig.session.ExitServiceMode();

    const Lines& got = rig.phone.received;
    EXPECT_EQ(Count(got, kWrite28), c.blockFrameSent ? 1 : 0);
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string& l) { return StartsWith(l, "14 10 04 12"); }),
              c.blockFrameSent ? 1 : 0);
    EXPECT_EQ(Count(got, kReadBlock), c.blockReads);
    EXPECT_EQ(Count(got, kExit), 1);
    if (save && save->result == SaveResult::Saved) {
      EXPECT_EQ(rig.phone.block[0], 0x28);
    }
    if (save && save->reason == SaveReason::KeptOld) {
      EXPECT_EQ(rig.phone.block, kStored);
    }
  }
}

// The model is asked three times in all before the phone counts as unknown, and the status
// says so.
TEST(SessionProof, AModelThatNeverComesGivesTheSharedRange) {
  {
    SessionRig rig;
    rig.phone.distort = [](FrameKind kind, Bytes answer) {
      if (kind != FrameKind::PhoneInfo) return answer;
      return Bytes{0x0E, 0x0D, 0x03};
    };
    rig.Start();
    EXPECT_EQ(Count(rig.phone.received, kPhoneInfo), 3);
    EXPECT_EQ(rig.session.State().sliderMaximum, 63);
    EXPECT_EQ(rig.session.State().status, "Servicemode ready (model unknown)");
    EXPECT_FALSE(rig.session.Reading().modelKnown);
  }
  // A well-formed answer with an empty text keeps the large range.
  SessionRig rig;
  rig.phone.model = "";
  rig.Start();
  EXPECT_EQ(Count(rig.phone.received, kPhoneInfo), 1);
  EXPECT_EQ(rig.session.State().sliderMaximum, 127);
  EXPECT_EQ(rig.session.State().status, "Servicemode ready ()");
}

// The boot ROM's A5 is looked for among the bytes of its answer window.
TEST(SessionProof, TheBootAnswerIsFoundAmongNoise) {
  const struct {
    const char* what;
    Bytes reply;
    bool taken;
  } cases[] = {
      {"A5 alone", {0xA5}, true},
      {"a noise byte first", {0xFF, 0xA5}, true},
      {"a late A0 of the probe first", {0xA0, 0xA5}, true},
      {"no A5", {0xA0, 0x5A, 0xFF}, false},
      {"silence", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionRig rig;
    rig.phone.bootReply = c.reply;
    rig.Start();
    EXPECT_EQ(rig.session.Reading().start,
              c.taken ? session::StartOutcome::Ready : session::StartOutcome::BootRefused);
    if (!c.taken) {
      // A refusal: nothing more goes to the phone after the boot block.
      ASSERT_FALSE(rig.phone.received.empty());
      EXPECT_EQ(rig.phone.received.back(), std::string(kBootBlockHex));
      EXPECT_EQ(rig.seat.Texts(), Lines{"error starting servicemode"});
    }
  }
}

// Once the boot ROM took the block, a cancel lets the phone go only once its service mode
// can hear it: up to two pings more, then the exit frame once. A ping's answer that comes
// late still proves the service mode up. A phone that stays silent gets none, and the user
// is told it may still come up.
TEST(SessionProof, TheExitFrameWaitsForTheServiceModeToAnswer) {
  const struct {
    const char* what;
    long long lateMs;   // the ping answers after the cancel
    bool silent;
    bool letGo;
  } cases[] = {
      {"answers the next ping in time", 0, false, true},
      {"answers a ping after its read's limit", 1300, false, true},
      {"stays silent", 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionRig rig;
    // Well past the ping read's limit of 1000 ms after the pause, whatever the pauses last.
    // A silent phone's service mode never answers; the others' first answers come too
    // late for their reads.
    rig.phone.lateMs[FrameKind::Ping] = c.silent ? 0 : 1500;
    rig.phone.pingsBeforeReady = c.silent ? 1 << 30 : 0;
    rig.seat.onWait = [&] {
      if (rig.session.Reading().stage != session::Stage::WaitingForService || rig.phone.pings < 1 ||
          rig.session.Reading().cancelRequested)
        return;
      rig.session.Cancel();
      rig.phone.lateMs[FrameKind::Ping] = c.lateMs;
    };
    rig.Start();
    EXPECT_EQ(rig.session.Reading().start, session::StartOutcome::Cancelled);
    EXPECT_EQ(Count(rig.phone.received, kExit), c.letGo ? 1 : 0);
    EXPECT_EQ(rig.phone.received.back(), std::string(c.letGo ? kExit : kPing));
    EXPECT_EQ(rig.session.Reading().mayComeUp, !c.letGo);
    EXPECT_EQ(rig.seat.Texts().size(), c.letGo ? 0u : 1u);
    EXPECT_FALSE(rig.driver.DeviceOpen());
  }
}

TEST(SessionProof, ThePhonesTextReachesNoHostRaw) {
  SessionRig rig;
  rig.phone.model = "S\x07" "45\x1B[2J\x9B";
  rig.Start();
  EXPECT_EQ(rig.session.State().status, "Servicemode ready (S\\x0745\\x1B[2J\\x9B)");
  EXPECT_EQ(rig.session.Reading().model, "S\\x0745\\x1B[2J\\x9B");
  EXPECT_EQ(rig.session.Reading().rawModel, "S\x07" "45\x1B[2J\x9B");
}

// A save tells its result in the status line, in the windows as in the console.
TEST(SessionProof, TheStatusLineTellsHowTheSaveEnded) {
  SessionRig rig;
  rig.phone.block = kStored;
  rig.Start();
  rig.session.SetContrast(0x28);
  rig.session.Save();
  EXPECT_EQ(rig.session.State().status, "saved: the phone stores contrast 0x28");
  rig.phone.refusesWrite = true;
  rig.session.SetContrast(0x29);
  rig.session.Save();
  EXPECT_EQ(rig.session.State().status,
            "not saved: the phone refused the block and keeps contrast 0x28");
}

// A block whose copy could not be kept is not replaced: the save writes nothing and says
// why. A kept copy comes before the save's frames.
TEST(SessionProof, NoSaveWithoutAKeptCopy) {
  struct Keeper : session::BlockKeeper {
    std::string failure;
    std::vector<protocol::DisplayBlock> kept;
    std::string Keep(const std::string&, const protocol::DisplayBlock& block) override {
      if (failure.empty()) kept.push_back(block);
      return failure;
    }
  };
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "kept" : "not kept");
    SessionRig rig;
    Keeper keeper;
    if (!keeps) keeper.failure = "No space left on device";
    rig.session.KeepBlocksWith(&keeper);
    rig.phone.block = kStored;
    rig.Start();
    rig.session.SetContrast(0x28);
    const auto mark = rig.phone.received.size();
    rig.session.Save();
    if (keeps) {
      ASSERT_EQ(keeper.kept.size(), 2u);  // as read, and as read back
      EXPECT_EQ(keeper.kept[0], kStored);
      EXPECT_EQ(rig.session.Reading().lastSave->result, SaveResult::Saved);
    } else {
      EXPECT_EQ(rig.FramesSince(mark), Lines{});
      EXPECT_EQ(rig.seat.Texts(), Lines{"no copy of the display settings could be kept (No space "
                                        "left on device), nothing written"});
      EXPECT_EQ(rig.session.Reading().lastSave->reason, SaveReason::CopyNotKept);
    }
  }
}

// "reset" reads the block again; the status line says whether it can now be saved.
TEST(SessionProof, AResetThatProvesTheBlockClearsTheNotReadStatus) {
  SessionRig rig;
  rig.phone.block = kStored;
  auto reads = std::make_shared<int>(0);
  rig.phone.distort = [reads](FrameKind kind, Bytes answer) {
    // The start's three reads come back changed, each differently; the reset's do not.
    if (kind == FrameKind::ReadBlock && ++*reads <= 3) answer[6] ^= static_cast<protocol::Byte>(*reads);
    return answer;
  };
  rig.Start();
  EXPECT_EQ(rig.session.State().status, "Servicemode ready (S45), display settings not read: press reset");
  EXPECT_FALSE(rig.session.Reading().block.has_value());
  rig.session.Reset();
  EXPECT_EQ(rig.session.State().status, "Servicemode ready (S45)");
  EXPECT_EQ(rig.session.Reading().block, kStored);
  EXPECT_EQ(rig.session.State().sliderPosition, 0x2C);
}
