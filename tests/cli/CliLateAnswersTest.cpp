// SPDX-License-Identifier: GPL-3.0-or-later
// "adjust" against a phone whose contrast acknowledgements come 280 ms after the frame,
// well after the tool stopped waiting for them: the late bytes must never be read as the
// answer to a later frame, so every save writes the block the phone holds with only the
// contrast byte changed.
#include <gtest/gtest.h>

#include "CliProcess.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::Ended;
using vphone::Bytes;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;

namespace {

constexpr auto kLimit = 20000ms;

PhoneConfig LatePhone() {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes("S45i");
  config.storedBlock = {0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
  config.lateBy[FrameKind::SetContrast] = 280ms;
  return config;
}

protocol::DisplayBlock Block(std::initializer_list<vphone::Byte> bytes) {
  protocol::DisplayBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

}  // namespace

TEST(AdjustLateAnswers, SavesChangeOnlyTheContrastByteOfTheStoredBlock) {
  VirtualPhone phone(LatePhone());
  CliProcess tool({"adjust", "--port", phone.DevicePath()}, true);
  auto waitFor = [&](const std::function<bool(const PhoneRecord&)>& condition) {
    return phone.WaitUntil(condition, kLimit);
  };
  auto contrastFrames = [&] { return phone.Snapshot().FramesOf(FrameKind::SetContrast).size(); };

  ASSERT_TRUE(waitFor([](const PhoneRecord& r) { return r.liveContrast == 0x2A; }))
      << "the first tick sends the stored contrast";
  tool.Type("---");
  ASSERT_TRUE(waitFor([](const PhoneRecord& r) { return r.liveContrast == 0x27; }));

  // Reset reads the block again, among the late acknowledgements, and shows 2A.
  const auto readsBefore = phone.Snapshot().FramesOf(FrameKind::ReadBlock).size();
  const auto framesBefore = contrastFrames();
  tool.Type("r");
  ASSERT_TRUE(waitFor([&](const PhoneRecord& r) {
    return r.FramesOf(FrameKind::ReadBlock).size() > readsBefore &&
           r.FramesOf(FrameKind::SetContrast).size() > framesBefore && r.liveContrast == 0x2A;
  })) << "reset shows the stored value";

  struct Save {
    const char* keys;
    vphone::Byte shown;
    protocol::DisplayBlock stored;
  };
  const Save saves[] = {
      {"+", 0x2B, Block({0x2B, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A})},
      {"++", 0x2D, Block({0x2D, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A})},
      {"----", 0x29, Block({0x29, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A})},
  };
  std::size_t writes = 0;
  for (const Save& save : saves) {
    tool.Type(save.keys);
    const vphone::Byte shown = save.shown;
    ASSERT_TRUE(waitFor([shown](const PhoneRecord& r) { return r.liveContrast == shown; }))
        << save.keys;
    tool.Type("s");
    ++writes;
    ASSERT_TRUE(waitFor([writes](const PhoneRecord& r) {
      return r.FramesOf(FrameKind::WriteBlock).size() >= writes;
    })) << "save after " << save.keys;
    EXPECT_EQ(phone.Snapshot().storedBlock, save.stored) << "save after " << save.keys;
  }

  tool.Type("q");
  const Ended ended = tool.Wait(30s);
  EXPECT_EQ(ended.code, 0) << ended.err;
  ASSERT_TRUE(waitFor([](const PhoneRecord& r) {
    return !r.frames.empty() && r.frames.back().kind == FrameKind::ExitService;
  }));
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.storedBlock,
            Block({0x29, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A}));
  // Each block written, whole: only its first byte was ever the tool's own.
  for (const Bytes& frame : record.FramesOf(FrameKind::WriteBlock))
    EXPECT_EQ(Bytes(frame.begin() + 9, frame.begin() + 18),
              (Bytes{0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A}));
  EXPECT_EQ(record.FramesOf(FrameKind::WriteBlock).size(), 3u) << "one write per save";
}
