// SPDX-License-Identifier: GPL-3.0-or-later
// The boot handshake and every service frame cross the real driver byte for byte, and a
// device that vanishes is reported as the port's failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingSeat.h"
#include "ShownPort.h"
#include "PhoneLink.h"
#include "protocol/Replies.h"
#include "protocol/Exchange.h"
#include "serial/TCommPort.h"

namespace {

using phonelink::Bytes;
using protocol::Byte;
using vphone::FrameKind;
using vphone::Stage;

// The catalogue's frames are arrays whose length is part of their type. Copied into Bytes, they
// fit one table and compare directly with what the phone recorded.
template <std::size_t N>
Bytes ToBytes(const std::array<Byte, N>& bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// Only the bytes that came are returned, so a short answer compares unequal instead of being
// padded with the buffer's zeros. A negative count is clamped to 0: failure and silence both give
// an empty result, and only the recorded message boxes tell them apart.
Bytes Exchange(TCommPort& port, const Bytes& frame, int replyLength) {
  protocol::ReplyBuffer reply{};
  const int got = protocol::ExchangeFrame(port, frame, reply, replyLength).count;
  return Bytes(reply.begin(), reply.begin() + std::max(got, 0));
}

bool InStage(const vphone::PhoneRecord& r, Stage stage) { return r.stage == stage; }

TEST(Wire, EveryFrameOfTheCatalogueCrossesByteForByte) {
  vphone::PhoneConfig config = phonelink::SwitchedOn();
  // The expected block reply below is built from this same config, so the zeros sent and the zeros
  // expected can't drift apart.
  config.leadingZeros = 2;
  vphone::VirtualPhone phone(config);
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone, 300);
  phonelink::BootIntoServiceMode(port, phone);

  const protocol::DisplayBlock newBlock{0x40, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  struct Step {
    FrameKind kind;
    Bytes frame;
    int replyLength;
    Bytes reply;
  };
  // ReadBlock has to stand ahead of WriteBlock: its expected reply is made from the block the
  // phone started with, which the write replaces by newBlock.
  const std::vector<Step> steps = {
      {FrameKind::Ping, ToBytes(protocol::PingFrame), protocol::kPingReplyLength,
       ToBytes(protocol::kGoodPingAnswer)},
      {FrameKind::PhoneInfo, ToBytes(protocol::PhoneInfoFrame), protocol::kPhoneInfoReplyLength,
       vphone::PhoneInfoReply(config.model)},
      {FrameKind::ReadBlock, ToBytes(protocol::ReadBlockFrame), protocol::kReadBlockReplyLength,
       vphone::ReadBlockReply(config.storedBlock, config.leadingZeros)},
      {FrameKind::WritePrepare, ToBytes(protocol::WritePrepareFrame), protocol::kWriteReplyLength,
       vphone::Acknowledgement(0x14, 0x11)},
      {FrameKind::WriteBlock, ToBytes(protocol::BuildWriteBlockFrame(newBlock)),
       protocol::kWriteReplyLength, vphone::Acknowledgement(0x14, 0x12)},
      {FrameKind::SetContrast, ToBytes(protocol::BuildSetContrastFrame(0x3F)),
       protocol::kContrastReplyLength, vphone::Acknowledgement(0x05, 0x10)},
  };
  // Collects the frames in the order sent, for the comparison with the phone's whole record at the
  // end.
  Bytes written;
  for (const auto& step : steps) {
    SCOPED_TRACE(vphone::FrameKindName(step.kind));
    EXPECT_EQ(Exchange(port, step.frame, step.replyLength), step.reply);
    const auto frames = phone.Snapshot().FramesOf(step.kind);
    // Exactly one: a frame sent twice or not recognised would show here, and front() needs a first
    // element.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front(), step.frame);
    written.insert(written.end(), step.frame.begin(), step.frame.end());
  }
  // The exit frame goes without a reply; the phone leaves the service mode.
  const Bytes exit = ToBytes(protocol::ExitServiceFrame);
  // Sent with WriteBytes rather than Exchange, so that no read waits for an answer that doesn't
  // come.
  EXPECT_EQ(phonelink::WriteBytes(port, exit), 4);
  // The write can return before the phone has handled the frame. Without this wait the snapshot
  // below could miss the last bytes.
  EXPECT_TRUE(phone.WaitUntil([](const auto& r) { return InStage(r, Stage::Normal); }));
  written.insert(written.end(), exit.begin(), exit.end());

  const auto record = phone.Snapshot();
  // The stored block still begins with 0x40 after the contrast frame set 0x3F: that frame changes
  // the live contrast and not the stored one.
  EXPECT_EQ(record.storedBlock, newBlock);
  EXPECT_EQ(record.liveContrast, 0x3F);
  // Probe and boot block ahead of the frames, and not one byte more.
  Bytes all{protocol::kProbeByte};
  all.insert(all.end(), protocol::BootBlock.begin(), protocol::BootBlock.end());
  all.insert(all.end(), written.begin(), written.end());
  // Comparing the complete stream also catches stray bytes between frames, which the check of each
  // frame by its kind might not show.
  EXPECT_EQ(record.AllReceived(), all);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Wire, BlockReplyBehindLeadingZerosGivesTheStoredBlock) {
  for (int zeros : {0, 1, 7}) {
    SCOPED_TRACE(std::to_string(zeros) + " leading zeros");
    vphone::PhoneConfig config = phonelink::SwitchedOn();
    config.leadingZeros = zeros;
    vphone::VirtualPhone phone(config);
    TCommPort port;
    phonelink::OpenServiceLine(port, phone, 150);
    phonelink::BootIntoServiceMode(port, phone);
    protocol::ReplyBuffer reply{};
    const int got = protocol::ExchangeFrame(port, protocol::ReadBlockFrame, reply,
                                            protocol::kReadBlockReplyLength).count;
    EXPECT_EQ(protocol::ReadBlockAnswer(reply, got).block, config.storedBlock);
  }
}

// What the fixture offers to build failures from: a garbled answer, a slow one, none.
TEST(Wire, ThePhoneCanBeMadeToAnswerWrongLateOrNotAtAll) {
  struct Case {
    const char* what;
    std::function<void(vphone::PhoneConfig&)> change;
    Bytes reply;
  };
  // The cases play against a 200 ms total read limit with no interval limit. Gaps of 10 ms
  // therefore don't end a read, the two-byte override comes back as two bytes once the limit has
  // passed, and a reply delayed by 600 ms gives an empty result.
  const std::vector<Case> cases = {
      {"override", [](auto& c) { c.replyOverride[FrameKind::Ping] = {0x02, 0x02, 0x00, 0x14, 0xAB}; },
       {0x02, 0x02, 0x00, 0x14, 0xAB}},
      {"short override", [](auto& c) { c.replyOverride[FrameKind::Ping] = {0x02, 0x02}; },
       {0x02, 0x02}},
      {"silent", [](auto& c) { c.silent = true; }, {}},
      {"byte by byte in time", [](auto& c) { c.byteGap = std::chrono::milliseconds(10); },
       ToBytes(protocol::kGoodPingAnswer)},
      // Last: its answer is still on the way when the test ends.
      {"later than the read", [](auto& c) { c.replyDelay = std::chrono::milliseconds(600); }, {}},
  };
  vphone::VirtualPhone phone(phonelink::SwitchedOn());
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone, 200);
  phonelink::BootIntoServiceMode(port, phone);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    phone.Reconfigure([&](vphone::PhoneConfig& config) {
      // One phone serves all cases, so each starts again from the plain configuration. Otherwise
      // "silent" would still be set in the next case, and the byte-by-byte answer would never
      // come.
      config = phonelink::SwitchedOn();
      c.change(config);
    });
    EXPECT_EQ(Exchange(port, ToBytes(protocol::PingFrame), protocol::kPingReplyLength), c.reply);
  }
  // Wrong, short and missing answers are no failures of the port, so none of them may show a
  // message.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(BootRom, AnswersTheFirstProbeAfterTheConfiguredNumberWentUnheard) {
  vphone::PhoneConfig config;
  config.switchOnAfterProbes = 2;
  vphone::VirtualPhone phone(config);
  TCommPort port;
  phonelink::OpenServiceLine(port, phone, 100);
  // With 2 configured, probes 1 and 2 each run out the 100 ms read limit without an answer, and
  // probe 3 gets one.
  for (int probe = 1; probe <= 2; ++probe) {
    SCOPED_TRACE("probe " + std::to_string(probe));
    ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
    EXPECT_TRUE(phonelink::ReadBytes(port, 1).empty());
  }
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  // The phone's count includes the two probes it left unanswered.
  EXPECT_EQ(phone.Snapshot().probes, 3);
}

TEST(BootRom, ABootBlockWithAWrongCheckByteGetsTheOtherAnswer) {
  vphone::PhoneConfig config = phonelink::SwitchedOn();
  config.badBootAnswer = 0x5A;
  vphone::VirtualPhone phone(config);
  TCommPort port;
  phonelink::OpenServiceLine(port, phone, 100);
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  ASSERT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  Bytes boot = ToBytes(protocol::BootBlock);
  // Flipping one bit makes the last byte wrong whatever its value, and the block keeps its length,
  // so the phone still receives a complete block.
  boot.back() ^= 0x01;
  ASSERT_EQ(phonelink::WriteBytes(port, boot), static_cast<std::int32_t>(boot.size()));
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{0x5A});
  // Back in the boot ROM: the next probe is answered again, no service mode comes up.
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  EXPECT_FALSE(phone.Snapshot().Reached(Stage::ServiceMode));
}

TEST(Vanish, ReadOnAVanishedDeviceFailsPromptly) {
  vphone::PhoneConfig config = phonelink::SwitchedOn();
  config.vanishOnFrame = FrameKind::PhoneInfo;
  vphone::VirtualPhone phone(config);
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone, 5000);
  phonelink::BootIntoServiceMode(port, phone);

  protocol::ReplyBuffer reply{};
  int got = -1;
  const auto took = phonelink::Timed([&] {
    got = protocol::ExchangeFrame(port, protocol::PhoneInfoFrame, reply,
                                  protocol::kPhoneInfoReplyLength).count;
  });
  EXPECT_EQ(got, 0);
  EXPECT_LT(took.count(), 2500);  // not the 5 s read time-out
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"can't read from COM Port"});
  EXPECT_FALSE(boxes.boxes.back().portFailure->osReason.empty());
}

TEST(Vanish, EveryLaterCallOnTheGoneDeviceFails) {
  vphone::PhoneConfig config = phonelink::SwitchedOn();
  vphone::VirtualPhone phone(config);
  RecordingSeat boxes;
  ShownPort port{boxes};
  phonelink::OpenServiceLine(port, phone, 100);
  phone.Vanish();

  EXPECT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 0);
  EXPECT_TRUE(phonelink::ReadBytes(port, 1).empty());
  EXPECT_FALSE(port.SetLine(57600, 8, "2", "0"));
  // One message for each of the three calls, in the order they were made. The write, the read and
  // the setting each report the loss themselves.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error sending commands to COM Port",
                                                     "can't read from COM Port",
                                                     "Error reading DCB"}));
}

}  // namespace

// The look between two exchanges: a pseudo-terminal whose far end closed is seen gone at
// once, and a look at a live line takes none of the bytes waiting on it.
TEST(Vanish, LineGoneSeesTheHangUpAndTakesNoByte) {
  vphone::VirtualPhone phone(phonelink::SwitchedOn());
  TCommPort port;
  phonelink::OpenServiceLine(port, phone, 1000);
  EXPECT_EQ(port.LineGone(), std::nullopt);
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  ASSERT_TRUE(phone.WaitUntil([](const auto& r) { return r.AllSent() == Bytes{0xA0}; }));
  EXPECT_EQ(port.LineGone(), std::nullopt);
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{0xA0}) << "the answer waited for its read";

  phone.Vanish();
  const auto gone = port.LineGone();
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->kind, serial::FailureKind::Gone);
  EXPECT_EQ(gone->message, "Error sending commands to COM Port");
  EXPECT_FALSE(gone->osReason.empty());
  EXPECT_TRUE(port.LineGone().has_value()) << "and stays gone";
}
