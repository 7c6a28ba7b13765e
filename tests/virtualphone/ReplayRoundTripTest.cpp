// SPDX-License-Identifier: GPL-3.0-or-later
// A trace played back: phone-contrast-cli against a virtual phone with its flaws writes a
// trace; virtual-phone --replay of that trace is a phone the same command cannot tell from
// the first: it writes the same bytes and prints the same result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "VirtualPhoneProcess.h"

namespace {

namespace fs = std::filesystem;
using clitest::Ended;
using clitest::RunTool;
using testproc::VirtualPhoneProcess;

// Each write record's bytes, in order.
std::vector<std::string> Written(const fs::path& trace) {
  // A line that is not JSON makes parse throw, which fails the test. Other events are skipped, so
  // two traces may differ in times and reads and still compare equal here.
  std::vector<std::string> written;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto record = nlohmann::json::parse(line);
    if (record["event"] == "write") written.push_back(record["bytes"]);
  }
  return written;
}

// The device's path stands for itself in what the tool prints; two phones have two.
std::string Without(std::string text, const std::string& device) {
  // The device must not be empty, or the search would match at every place without end; the test
  // asserts that before it calls this. The search goes on from the replaced spot, which is enough
  // because DEVICE holds no device path.
  for (auto at = text.find(device); at != std::string::npos; at = text.find(device, at))
    text.replace(at, device.size(), "DEVICE");
  return text;
}

class ReplayRoundTrip : public ::testing::Test {
 protected:
  // The process id keeps test programs that run side by side out of each other's folder.
  ReplayRoundTrip() : folder_(fs::temp_directory_path() / ("replay-test-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
  }
  ~ReplayRoundTrip() override { fs::remove_all(folder_); }

  fs::path folder_;
};

}  // namespace

TEST_F(ReplayRoundTrip, TheReplayedPhoneGetsTheSameBytesAndGivesTheSameResult) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::vector<std::string> flaws;  // of the first phone
  };
  // The flaws go to the first phone only. The replaying phone gets nothing but the trace, so the
  // 280 ms of the late contrast answer, for instance, must come out of the trace's own times.
  const Case cases[] = {
      {"a save; the phone switched on after three probes, its contrast answer 280 ms late",
       {"set", "0x30", "--save"},
       {"--on-after-probes", "3", "--late", "set-contrast=280", "--model", "C55"}},
      {"info; the phone's identity 150 ms late, its block with two 00 ahead",
       {"info"},
       {"--on-after-probes", "1", "--late", "phone-info=150", "--leading-zeros", "2"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter gives each case its own pair of files: a0 and b0, then a1 and b1.
    const fs::path traceA = folder_ / ("a" + std::to_string(n) + ".jsonl");
    const fs::path traceB = folder_ / ("b" + std::to_string(n) + ".jsonl");
    ++n;

    auto args = c.command;
    VirtualPhoneProcess first(c.flaws);
    const std::string deviceA = first.Device();
    ASSERT_FALSE(deviceA.empty());
    for (const auto& a : {std::string("--port"), deviceA, std::string("--trace"), traceA.string()}) args.push_back(a);
    const Ended a = RunTool(args);
    // The first phone is ended before the replay starts. Its trace is complete by then, since
    // RunTool has already returned the tool's exit code.
    ASSERT_EQ(first.End(), 0);

    args = c.command;
    VirtualPhoneProcess replay({"--replay", traceA.string()});
    const std::string deviceB = replay.Device();
    ASSERT_FALSE(deviceB.empty()) << replay.Errors();
    for (const auto& a : {std::string("--port"), deviceB, std::string("--trace"), traceB.string()}) args.push_back(a);
    const Ended b = RunTool(args);
    // A replay that the program leaves ends with code 4, as the next test shows, so 0 means the
    // tool kept to the trace.
    EXPECT_EQ(replay.End(), 0) << "the program never left the trace";
    EXPECT_EQ(replay.Errors(), "");

    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(b.code, a.code);
    // The two phones have different device paths, so each output has its own path masked before
    // they are compared.
    EXPECT_EQ(Without(b.out, deviceB), Without(a.out, deviceA));
    EXPECT_EQ(Without(b.err, deviceB), Without(a.err, deviceA));
    const auto written = Written(traceA);
    // Without this, two traces with no writes at all would count as equal.
    EXPECT_GT(written.size(), 5u);
    EXPECT_EQ(Written(traceB), written);
  }
}

TEST_F(ReplayRoundTrip, AProgramThatLeavesTheTraceIsToldAndGetsNoMoreAnswers) {
  const fs::path trace = folder_ / "info.jsonl";
  {
    // A phone without flaws records an ordinary info run, which the set command below then departs
    // from.
    VirtualPhoneProcess first({});
    const std::string device = first.Device();
    ASSERT_EQ(RunTool({"info", "--port", device, "--trace", trace.string()}).code, 0);
    ASSERT_EQ(first.End(), 0);
  }
  VirtualPhoneProcess replay({"--replay", trace.string()});
  const std::string device = replay.Device();
  ASSERT_FALSE(device.empty());
  // "set" sends its contrast frame where "info" left the service mode.
  RunTool({"set", "0x30", "--port", device});
  EXPECT_EQ(replay.End(), 4);
  // The step's number depends on the probes and pings of the first run.
  const std::string said = replay.Errors();
  // Only 05 is expected in the message, the first byte of the contrast frame, because it already
  // differs from the 0E the trace has there. With position 0, rfind matches at the start of the
  // text or not at all, so this is a prefix check.
  EXPECT_EQ(said.rfind("virtual-phone: the program sent 05 where the trace has 0E 01 0F 04 (exit service, step ", 0), 0u)
      << said;
  const std::string end = "); answering nothing more\n";
  // The size is compared first because the subtraction is unsigned and would wrap on a shorter
  // text.
  EXPECT_TRUE(said.size() > end.size() && said.substr(said.size() - end.size()) == end) << said;
}

TEST_F(ReplayRoundTrip, ATraceThatCannotBePlayedIsRefusedBeforeTheDevice) {
  struct Case {
    const char* what;
    std::string contents;  // of the trace; none: no file
    std::vector<std::string> more;
    int code;
    std::string error;
  };
  // Code 3 stands for a trace that cannot be read or replayed, code 2 for a wrong command line.
  // The last case has a proper start record, and the option is still what gets reported.
  const Case cases[] = {
      {"no file", "", {}, 3, "virtual-phone: cannot read the trace TRACE (No such file or directory)\n"},
      {"no trace", "hello\n", {}, 3, "virtual-phone: cannot replay TRACE: line 1 is not a JSON object\n"},
      {"a rule beside the replay",
       R"({"t":0,"event":"start","format":1,"program":"phone-contrast-cli"})" "\n",
       {"--model", "C55"},
       2,
       "--replay: takes no --model: the trace says how the phone answers\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path trace = folder_ / "t.jsonl";
    // The cases share one file name, so the file of the case before must go first.
    fs::remove(trace);
    if (!c.contents.empty()) std::ofstream(trace) << c.contents;
    std::vector<std::string> args{"--replay", trace.string()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    VirtualPhoneProcess phone(args);
    // No device path may be printed when the replay is refused, as a caller would take it for a
    // phone that is ready.
    EXPECT_EQ(phone.Device(), "");
    EXPECT_EQ(phone.End(), c.code);
    std::string said = phone.Errors();
    for (auto at = said.find(trace.string()); at != std::string::npos; at = said.find(trace.string()))
      said.replace(at, trace.string().size(), "TRACE");
    // For a wrong command line the message may stand among other text, so it is only searched for.
    // The other refusals must match to the last character.
    if (c.code == 2)
      EXPECT_NE(said.find(c.error), std::string::npos) << said;
    else
      EXPECT_EQ(said, c.error);
  }
}
