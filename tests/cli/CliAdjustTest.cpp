// SPDX-License-Identifier: GPL-3.0-or-later
// "adjust" on a pseudo-terminal: keys typed move, save and quit, and the terminal is put
// back as it was however the tool ends.
#include <gtest/gtest.h>
#include <signal.h>

#include "CliProcess.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::Ended;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;

namespace {

// The longest a wait for the phone may take. The tests wait for a state the phone has recorded,
// not for a fixed time.
constexpr auto kLimit = 10000ms;

// The first byte of the block is the stored contrast, 0x2A or 42. The values expected in the tests
// count from it, so a change here shifts them all.
PhoneConfig Phone() {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes("S45i");
  config.storedBlock = {0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  return config;
}

// What single-key mode changes, compared whole.
void ExpectSameMode(const termios& before, const termios& after) {
  // Only these bits are compared: reading by lines, echo, signals from keys, extended input, and
  // below them the handling of Enter and of flow control.
  const tcflag_t local = ICANON | ECHO | ISIG | IEXTEN;
  const tcflag_t input = ICRNL | IXON;
  EXPECT_EQ(after.c_lflag & local, before.c_lflag & local);
  EXPECT_EQ(after.c_iflag & input, before.c_iflag & input);
  // VMIN and VTIME set how a read waits once line mode is off, so they have to be put back with
  // the flags.
  for (int i : {VMIN, VTIME, VSUSP, VQUIT, VINTR})
    EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "control character " << i;
}

// Starts the tool against a virtual phone and keeps the terminal's settings from before, for the
// comparison at the end of a test.
class AdjustTest : public ::testing::Test {
 protected:
  // The tool in service mode, its contrast timer ticking, the terminal in single-key mode.
  // typedEarly: keys typed while the tool still waits for the phone.
  void StartAdjusting(const std::string& typedEarly = "") {
    tool.emplace(std::vector<std::string>{"adjust", "--port", phone.DevicePath()}, true);
    // This must be read before the tool switches to single keys, or the later comparison would
    // hold the changed mode against itself.
    before = tool->TerminalSettings();
    if (!typedEarly.empty()) tool->Type(typedEarly);
    // A fatal failure in a helper leaves only the helper, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Keys meant to count are typed after this wait, since earlier ones
    // are dropped.
    ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2A; }))
        << "the first tick sends the stored contrast";
  }
  bool WaitFor(const std::function<bool(const PhoneRecord&)>& condition) {
    return phone.WaitUntil(condition, kLimit);
  }

  // The phone is declared before the tool: members are destroyed in reverse order, so the tool
  // goes first and its device is there to the end.
  VirtualPhone phone{Phone()};
  std::optional<CliProcess> tool;
  termios before{};
};

}  // namespace

// The contrast goes from 42 to 44 with two plus keys, is saved there, and then drops to 43 with
// the arrow. Shown and stored values thus differ at the end, and the closing line has to give
// both. Each wait makes sure that a key has worked before the next is typed.
TEST_F(AdjustTest, KeysMoveSaveAndQuit) {
  ASSERT_NO_FATAL_FAILURE(StartAdjusting());
  tool->Type("++");
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2C; }));
  tool->Type("s");
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.storedBlock[0] == 0x2C; }));
  tool->Type("\x1b[D");  // left arrow
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2B; }));
  tool->Type("\r");  // Enter
  const Ended ended = tool->Wait();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_EQ(ended.out, "S45i on " + phone.DevicePath() + ": contrast 43 (0x2B) shown, 44 (0x2C) stored\n");
  EXPECT_TRUE(ended.ErrorLines().empty()) << ended.err;

  // The phone may still be reading the exit frame when the tool has ended.
  EXPECT_TRUE(WaitFor([](const PhoneRecord& r) {
    // The check for an empty list comes first, because back() on an empty one is undefined.
    return !r.frames.empty() && r.frames.back().kind == FrameKind::ExitService;
  }));
  const PhoneRecord record = phone.Snapshot();
  // Every value went out once, in the order typed.
  std::vector<int> sent;
  // The last byte of a contrast frame is the value sent.
  for (const auto& frame : record.FramesOf(FrameKind::SetContrast)) sent.push_back(frame.back());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 0x2B);
  // The last entry is left out because it is the step down: 2A, 2B, 2C is sorted, the 2B after it
  // is not. Stepping back from end() needs at least one entry, which the ASSERT above ensures.
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end() - 1)) << "up to 2C, then down";
  ExpectSameMode(before, tool->TerminalSettings());
}

// An arrow key sends ESC, "[" and a letter, so the tool must tell this sequence from an ESC on its
// own. Nothing is saved, so 42 stays stored while 43 is shown.
TEST_F(AdjustTest, EscQuitsButAnArrowKeyDoesNot) {
  ASSERT_NO_FATAL_FAILURE(StartAdjusting());
  tool->Type("\x1b[C");  // right arrow: its ESC is no Esc
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2B; }));
  tool->Type("\x1b");
  const Ended ended = tool->Wait();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_EQ(ended.out, "S45i on " + phone.DevicePath() + ": contrast 43 (0x2B) shown, 42 (0x2A) stored\n");
  EXPECT_TRUE(WaitFor([](const PhoneRecord& r) {
    return !r.frames.empty() && r.frames.back().kind == FrameKind::ExitService;
  }));
  ExpectSameMode(before, tool->TerminalSettings());
}

// Either early key would quit if it were kept; the tool would then be gone before the plus could
// bring the phone to 2B.
TEST_F(AdjustTest, KeysTypedWhileWaitingForThePhoneAreDropped) {
  // An impatient Enter before the phone was up quits nothing.
  ASSERT_NO_FATAL_FAILURE(StartAdjusting("q\r"));
  tool->Type("+");
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2B; }));
  tool->Type("q");
  EXPECT_EQ(tool->Wait().code, 0);
}

TEST_F(AdjustTest, ResetReadsTheStoredValueAgain) {
  ASSERT_NO_FATAL_FAILURE(StartAdjusting());
  tool->Type("---");
  // This wait is needed before the reset: the phone showed 2A at the start, so without it the next
  // wait could be met by the old value.
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x27; }));
  tool->Type("r");
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2A; }));
  // One read at the start and one for the reset: the value comes from the phone again, not from
  // the tool's memory.
  EXPECT_EQ(phone.Snapshot().FramesOf(FrameKind::ReadBlock).size(), 2u);
  tool->Type("q");
  const Ended ended = tool->Wait();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_TRUE(phone.Snapshot().FramesOf(FrameKind::WriteBlock).empty()) << "nothing saved";
  ExpectSameMode(before, tool->TerminalSettings());
}

// The code 130 is the shell's convention for a signal: 128 plus 2, the number of SIGINT. The
// result line still goes to standard output, and the one error line names the signal.
TEST_F(AdjustTest, AnInterruptLetsThePhoneGoAndPutsTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(StartAdjusting());
  tool->Type("+");
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2B; }));
  tool->Signal(SIGINT);
  const Ended ended = tool->Wait();
  EXPECT_EQ(ended.code, 130) << ended.err;
  ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
  EXPECT_NE(ended.ErrorLines()[0].find("interrupted by SIGINT"), std::string::npos);
  EXPECT_EQ(ended.out, "S45i on " + phone.DevicePath() + ": contrast 43 (0x2B) shown, 42 (0x2A) stored\n")
      << "what the display showed and what the phone stores";
  // Waiting for the phone's normal stage first means that the exit frame has arrived before the
  // last frame is looked at.
  ASSERT_TRUE(WaitFor([](const PhoneRecord& r) { return r.stage == vphone::Stage::Normal; }));
  EXPECT_EQ(phone.Snapshot().frames.back().kind, FrameKind::ExitService);
  ExpectSameMode(before, tool->TerminalSettings());
}

// The plus gives the tool something to send to a phone that no longer answers. No exit frame is
// waited for, as there is no phone left to record one; the terminal must be put back all the same.
TEST_F(AdjustTest, ThePhoneVanishingEndsTheToolAndPutsTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(StartAdjusting());
  phone.Vanish();
  tool->Type("+");
  const Ended ended = tool->Wait();
  EXPECT_EQ(ended.code, 3) << ended.err;
  ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
  EXPECT_NE(ended.ErrorLines()[0].find("failed"), std::string::npos);
  ExpectSameMode(before, tool->TerminalSettings());
}
