// SPDX-License-Identifier: GPL-3.0-or-later
// The real phone-contrast-cli against phones and lines that keep only what a phone
// promises: every reply byte the tool may not judge drawn anew, a line that echoes what
// is sent, a phone that restarts in service mode. What reaches the phone is checked byte
// for byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <thread>

#include "BootBlockLiteral.h"
#include "CliProcess.h"
#include "WireBytes.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using clitest::Concat;
using clitest::Ended;
using clitest::RunTool;
using clitest::Times;
using nlohmann::json;
using vphone::Bytes;
using vphone::FrameKind;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;

namespace {

constexpr auto kLimit = 10000ms;

// How a run ends when the phone in service mode went silent (restarted, switched off):
// its exit code and what its one error line says.
struct StoppedAnswering {
  int code;
  const char* says;
};
constexpr StoppedAnswering kStoppedAnswering{10, "the phone stopped answering"};

const Bytes kPing{0x02, 0x01, 0x03, 0x14};
const Bytes kPhoneInfo{0x0E, 0x01, 0x0F, 0x07};
const Bytes kReadBlock{0x14, 0x08, 0x1C, 0x14, 0x8F, 0x13, 0x00, 0x00, 0x0A, 0x00, 0x82};
const Bytes kWritePrepare{0x14, 0x07, 0x13, 0x11, 0x8F, 0x13, 0x0A, 0x00, 0x00, 0x87};
const Bytes kContrast70{0x05, 0x02, 0x07, 0x10, 0x70};
// The block 5A 11 22 ... 99 with contrast 70: check 8E ^ 11 ^ ... ^ 99 = 9F, ^ 70 = EF.
const Bytes kWriteBlock70{0x14, 0x10, 0x04, 0x12, 0x8F, 0x13, 0x00, 0x00, 0x70, 0x11,
                          0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xEF};
const Bytes kExit{0x0E, 0x01, 0x0F, 0x04};

// A large-range phone: a tool that takes it for an unknown model refuses 0x70.
PhoneConfig Phone() {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes("S55");
  config.storedBlock = {0x5A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  config.leadingZeros = 2;
  return config;
}

// The run's JSON object; an empty one when it printed none, so the checks of a case
// that failed early still say what is missing.
json Result(const Ended& ended) {
  json result = json::parse(ended.out, nullptr, false);
  return result.is_discarded() ? json::object() : result;
}

std::size_t Count(const PhoneRecord& record, FrameKind kind) { return record.FramesOf(kind).size(); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits until the phone has read the exit frame off the line: the tool may end first.
PhoneRecord AfterExit(const VirtualPhone& phone) {
  EXPECT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return Count(r, FrameKind::ExitService) > 0; },
                              kLimit));
  return phone.Snapshot();
}

// Probes, the boot block, the readiness pings and the identification, as on a clean line.
Bytes StartBytes(const PhoneRecord& record) {
  return Concat(Bytes(3, 0x55), BytesOfHex(kBootBlockHex), Times(Count(record, FrameKind::Ping), kPing),
                kPhoneInfo);
}

struct VaryCase {
  std::uint64_t seed;
  bool echo;
};
const VaryCase kVaryCases[] = {{1, false}, {2, false}, {3, false}, {4, true}};

PhoneConfig Varying(const VaryCase& c) {
  PhoneConfig config = Phone();
  config.varySeed = c.seed;
  config.echo = c.echo;
  return config;
}

std::string Name(const VaryCase& c) {
  return "seed " + std::to_string(c.seed) + (c.echo ? ", echoing line" : "");
}

}  // namespace

// info reads the model and the block whatever the unpromised bytes hold (the block
// proven by reads that agree), and lets the phone go.
TEST(CliUnpromised, InfoReadsModelAndBlock) {
  for (const VaryCase& c : kVaryCases) {
    SCOPED_TRACE(Name(c));
    VirtualPhone phone(Varying(c));
    const Ended ended = RunTool({"info", "--json", "--port", phone.DevicePath()});
    EXPECT_EQ(ended.code, 0) << ended.err;
    json result = Result(ended);  // not const: a missing key reads as null
    EXPECT_EQ(result["model"], "S55");
    EXPECT_EQ(result["range"]["max"], 127);
    EXPECT_EQ(result["stored"], 0x5A);
    EXPECT_EQ(result["block"], "5A112233445566778899");

    const PhoneRecord record = AfterExit(phone);
    const std::size_t reads = Count(record, FrameKind::ReadBlock);
    EXPECT_GE(reads, 1u);
    EXPECT_EQ(record.AllReceived(), Concat(StartBytes(record), Times(reads, kReadBlock), kExit));
    EXPECT_EQ(record.stage, vphone::Stage::Normal);
  }
}

// A save reaches the phone, is read back and reported saved, whatever the acknowledgements
// and the block answers' filler hold.
TEST(CliUnpromised, SetSaveReadsBackAndSaysSaved) {
  for (const VaryCase& c : kVaryCases) {
    SCOPED_TRACE(Name(c));
    VirtualPhone phone(Varying(c));
    const Ended ended = RunTool({"set", "0x70", "--save", "--json", "--port", phone.DevicePath()});
    EXPECT_EQ(ended.code, 0) << ended.err;
    json result = Result(ended);  // not const: a missing key reads as null
    EXPECT_EQ(result["saved"], true) << ended.out;
    EXPECT_EQ(result["save"]["result"], "saved") << ended.out;
    EXPECT_EQ(result["stored"], 0x70);
    EXPECT_EQ(result["block"], "70112233445566778899");
    EXPECT_TRUE(Has(ended.err, "saved: the phone stores contrast")) << ended.err;

    const PhoneRecord record = AfterExit(phone);
    EXPECT_EQ(record.storedBlock[0], 0x70);
    EXPECT_EQ(record.liveContrast, 0x70);
    // Each block read proven before the next step: after the save only its read-back.
    const auto frames = record.FramesOf(FrameKind::WriteBlock);
    EXPECT_EQ(frames, std::vector<Bytes>{kWriteBlock70});
    std::size_t readsBefore = 0;
    for (const auto& f : record.frames) {
      if (f.kind == FrameKind::SetContrast) break;
      readsBefore += f.kind == FrameKind::ReadBlock;
    }
    const std::size_t readsAfter = Count(record, FrameKind::ReadBlock) - readsBefore;
    EXPECT_GE(readsAfter, 1u);
    EXPECT_EQ(record.AllReceived(),
              Concat(StartBytes(record), Times(readsBefore, kReadBlock), kContrast70, kWritePrepare,
                     kWriteBlock70, Times(readsAfter, kReadBlock), kExit));
  }
}

// A line that joins its send and receive wires: every byte the tool sends comes back
// ahead of the answer. The start ends as on a clean line, nothing more goes out.
TEST(CliUnpromised, AnEchoingLineStartsAsACleanOne) {
  PhoneConfig config = Phone();
  config.echo = true;
  VirtualPhone phone(config);
  const Ended ended = RunTool({"info", "--json", "--wait", "10", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 0) << ended.err;
  json result = Result(ended);  // not const: a missing key reads as null
  EXPECT_EQ(result["model"], "S55");
  EXPECT_EQ(result["block"], "5A112233445566778899");
  EXPECT_TRUE(Has(ended.err, "Servicemode ready (S55)\n")) << ended.err;

  const PhoneRecord record = AfterExit(phone);
  EXPECT_EQ(record.probes, 3) << "two unheard, the third answered";
  EXPECT_EQ(record.bootBlocks.size(), 1u);
  EXPECT_GE(Count(record, FrameKind::Ping), 2u) << "readiness and identification";
  EXPECT_EQ(record.AllReceived(), Concat(StartBytes(record), kReadBlock, kExit));
  // The echo reached the tool: the phone's line carried every byte back.
  const Bytes sent = record.AllSent();
  EXPECT_NE(std::search(sent.begin(), sent.end(), kReadBlock.begin(), kReadBlock.end()), sent.end());
}

// The phone restarts after it answered the start's block read, as after a brown-out: its
// boot ROM greets once and hears no frame. Two exchanges without a byte end the run: no
// block goes into the boot ROM, and the tool says the phone stopped answering.
TEST(CliUnpromised, APhoneThatRestartsInServiceModeGetsNoFurtherFrame) {
  PhoneConfig config = Phone();
  config.resetAfter = vphone::FrameAt{FrameKind::ReadBlock, 1};
  VirtualPhone phone(config);
  const Ended ended = RunTool({"set", "0x70", "--save", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, kStoppedAnswering.code) << ended.err;
  const auto lines = ended.ErrorLines();
  ASSERT_EQ(lines.size(), 1u) << ended.err;
  EXPECT_TRUE(Has(lines[0], kStoppedAnswering.says)) << lines[0];
  EXPECT_EQ(ended.out, "");

  std::this_thread::sleep_for(vphone::kQuietTime);  // anything still on its way has come
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.AllReceived(), Concat(StartBytes(record), kReadBlock, kContrast70, kWritePrepare))
      << "the contrast and the write request went unanswered; nothing after them";
  EXPECT_EQ(record.storedBlock[0], 0x5A);
  EXPECT_EQ(record.stage, vphone::Stage::WaitingForProbe);
}
