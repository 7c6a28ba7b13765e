// SPDX-License-Identifier: GPL-3.0-or-later
// --trace against the virtual phone: the file holds, record by record, exactly what went
// over the wire, and everything up to the moment the tool was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../support/SmallDisk.h"
#include "CliProcess.h"
#include "VirtualPhone.h"

using namespace std::chrono_literals;
using clitest::CliProcess;
using clitest::Ended;
using clitest::RunTool;
using nlohmann::json;
using vphone::PhoneConfig;
using vphone::PhoneRecord;
using vphone::VirtualPhone;

namespace {

// Runs the command-line tool with a trace file against a simulated phone, then compares the file's
// records with what the phone itself recorded. A fixture gives the tests a path in the temp folder
// and helpers that parse the file and pick records by event. One test follows a whole save, one
// kills the tool while it still probes, one gives a path that cannot be written. The file is read
// only once the tool has ended.
constexpr auto kLimit = 10000ms;

// Upper case, high digit first, no separators: 0x2C gives "2C". The trace's "bytes" strings are
// compared with this text directly, so both must keep the same form.
std::string Hex(const vphone::Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

class CliTrace : public ::testing::Test {
 protected:
  // The process id keeps test programs that run side by side out of each other's file. Tests
  // within one process share the path, so the destructor has to remove it.
  CliTrace()
      : path_(std::filesystem::temp_directory_path() / ("cli-trace-" + std::to_string(::getpid()) + ".jsonl")) {}
  ~CliTrace() override { std::filesystem::remove(path_); }

  // Each line must be a whole record.
  std::vector<json> Records() const {
    // A missing file gives an empty vector rather than an error, so callers check the size before
    // they use front() or back().
    std::vector<json> records;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
      EXPECT_NO_THROW(records.push_back(json::parse(line))) << line;
    }
    return records;
  }
  static std::vector<json> Of(const std::vector<json>& records, const std::string& event) {
    std::vector<json> some;
    // Operator[] on a const json has no defined result for an absent key, so each record must
    // carry "event".
    for (const auto& r : records)
      if (r["event"] == event) some.push_back(r);
    return some;
  }

  std::filesystem::path path_;
};

}  // namespace

TEST_F(CliTrace, ASaveTracedIsTheWireByteForByte) {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes("S45i");
  VirtualPhone phone(config);
  const Ended ended = RunTool({"set", "0x30", "--save", "--port", phone.DevicePath(), "--trace", path_.string()});
  ASSERT_EQ(ended.code, 0) << ended.err;
  // The tool's exit does not show that the phone has worked through the last frame. Without this
  // wait the snapshot below could lack bytes that the trace already has.
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == vphone::Stage::Normal; }, kLimit));

  const auto records = Records();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front()["event"], "start");
  EXPECT_EQ(records.front()["program"], "phone-contrast-cli");
  EXPECT_EQ(records.front()["command"], "set");
  EXPECT_EQ(records.front()["port"], phone.DevicePath());
  // The two time fields differ on each run, so they are copied from the record itself. Comparing
  // whole objects also proves that the end record has no further field.
  EXPECT_EQ(records.back(), json::parse(R"({"t":)" + records.back()["t"].dump() + R"(,"ns":)" +
                                        records.back()["ns"].dump() + R"(,"event":"end","exitCode":0})"));

  std::string written;
  std::vector<std::string> frames;
  for (const auto& w : Of(records, "write")) {
    EXPECT_EQ(w["ok"], true);
    written += w["bytes"].get<std::string>();
    const std::string frame = w["frame"].is_null() ? "?" : w["frame"].get<std::string>();
    // How many probes and pings go out depends on timing, so they are left out, and a frame
    // written in several pieces counts once. "read block" still appears twice because other frames
    // lie between.
    if (frame != "probe" && frame != "ping" && (frames.empty() || frames.back() != frame)) frames.push_back(frame);
  }
  EXPECT_EQ(written, Hex(phone.Snapshot().AllReceived())) << "every byte the phone got, and no other";
  EXPECT_EQ(frames, (std::vector<std::string>{"boot block", "phone info", "read block", "set contrast",
                                              "write prepare", "write block", "read block",
                                              "exit service"}));
  std::string read;
  for (const auto& r : Of(records, "read")) read += r["bytes"].get<std::string>();
  EXPECT_NE(read.find("A0"), std::string::npos) << "the boot ROM's answer";
  EXPECT_NE(read.find("A5"), std::string::npos);

  std::vector<std::string> statuses;
  for (const auto& s : Of(records, "status")) statuses.push_back(s["text"]);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Servicemode ready (S45i)"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "writing Data"), statuses.end());
  EXPECT_EQ(Of(records, "open").size(), 1u);
  EXPECT_EQ(Of(records, "close").size(), 1u);
}

TEST_F(CliTrace, AKilledToolLeavesEveryRecordUpToItsEnd) {
  VirtualPhone phone{PhoneConfig{}};  // never switched on
  CliProcess tool({"info", "--port", phone.DevicePath(), "--trace", path_.string()});
  // The fourth probe goes out after the third's record is in the file: the kill may land
  // between a probe reaching the phone and its record, never before the one before.
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.probes >= 4; }, kLimit));
  // SIGKILL cannot be caught, so the tool gets no chance to flush: what is found afterwards had
  // already left the process.
  tool.Signal(SIGKILL);
  tool.Wait();
  const auto records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front()["event"], "start");
  EXPECT_GE(Of(records, "write").size(), 3u) << "each probe was in the file as it went out";
}

// A trace is created new: a missing folder, a name taken by a file, a device or a
// dangling link ends the run before the port opens, and what is there stays untouched.
TEST_F(CliTrace, ATraceFileThatCannotBeCreatedIsRefusedBeforeThePortOpens) {
  const std::filesystem::path folder = path_.string() + "-folder";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "taken.jsonl") << "someone's file";
  std::filesystem::create_symlink(folder / "elsewhere.jsonl", folder / "dangling.jsonl");
  for (const std::string& bad : {(folder / "no-such-folder" / "t.jsonl").string(), (folder / "taken.jsonl").string(),
                                std::string("/dev/full"), (folder / "dangling.jsonl").string()}) {
    SCOPED_TRACE(bad);
    VirtualPhone phone{PhoneConfig{}};
    const Ended ended = RunTool({"info", "--port", phone.DevicePath(), "--trace", bad});
    EXPECT_EQ(ended.code, 2) << ended.err;
    ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
    EXPECT_NE(ended.ErrorLines()[0].find("cannot create the trace file " + bad), std::string::npos) << ended.err;
    EXPECT_EQ(phone.Snapshot().probes, 0);
  }
  std::ifstream taken(folder / "taken.jsonl");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "someone's file");
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.jsonl"));
  std::filesystem::remove_all(folder);
}

// A disk that fills up during the run: the run still lets the phone go, says that the
// trace was cut, and its exit code tells a script so; the trace keeps whole lines only,
// and no end record claims it whole.
TEST_F(CliTrace, ATraceThatMeetsAFullDiskIsSaidAndItsRunEndsWithTen) {
  testsupport::SmallDisk disk;
  if (!disk.Missing().empty()) GTEST_SKIP() << disk.Missing();
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  VirtualPhone phone(config);
  const std::string trace = disk.Path() + "/t.jsonl";
  const Ended ended = RunTool({"info", "--port", phone.DevicePath(), "--trace", trace, "--json"});
  EXPECT_EQ(ended.code, 12) << ended.err;
  const std::string said = "cannot write the trace file " + trace +
                           " (No space left on device); the trace ends before the run did";
  ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
  EXPECT_NE(ended.ErrorLines()[0].find(said), std::string::npos) << ended.err;
  const json result = json::parse(ended.out);
  EXPECT_EQ(result["exitCode"], 12);
  EXPECT_EQ(result["error"], json::parse(R"({"code":12,"kind":"traceIncomplete","message":")" + said + "\"}"));
  EXPECT_EQ(result["stored"], 0x2A) << "the command itself did its work";
  ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == vphone::Stage::Normal; }, kLimit));
  std::ifstream in(trace);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const json record = json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << "line " << lines + 1 << " is cut: " << line;
    EXPECT_NE(record["event"], "end");
  }
  EXPECT_GT(lines, 1);
}
