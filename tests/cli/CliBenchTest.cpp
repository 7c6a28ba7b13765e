// SPDX-License-Identifier: GPL-3.0-or-later
// set --save --each, the repair bench: phone-contrast-cli against the virtual-phone
// program, which is switched on again after each phone, as the next phone on the cable.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "VirtualPhoneProcess.h"

namespace {

using clitest::CliProcess;
using clitest::Ended;
using testproc::VirtualPhoneProcess;

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> objects;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

// Three phones, the first refusing its block; Ctrl-C once the third was let go ends the
// bench with a summary, and the exit code says that not every phone was saved.
TEST(CliBench, EachPhoneIsReportedAndTheSummaryCountsTheSaved) {
  VirtualPhoneProcess phone({"--refuse", "write-block:1", "--power-on-after", "0", "--sessions", "3"});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();

  CliProcess bench({"set", "0x30", "--save", "--each", "--json", "--port", device});
  ASSERT_TRUE(phone.WaitForError("virtual-phone: off for good after 3 sessions\n")) << phone.Errors();
  bench.Signal(SIGINT);
  const Ended ended = bench.Wait();
  EXPECT_EQ(ended.code, 11) << ended.err;
  EXPECT_EQ(phone.End(), 0);

  const auto lines = JsonLines(ended.out);
  ASSERT_EQ(lines.size(), 4u) << ended.out;
  struct Expected {
    int before;
    int stored;
    bool saved;
    const char* reason;  // of the save; nullptr: none
  };
  const Expected phones[] = {{0x2A, 0x2A, false, "keptOld"}, {0x2A, 0x30, true, nullptr}, {0x30, 0x30, true, nullptr}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("phone " + std::to_string(i + 1));
    const auto& line = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(line["command"], "set");
    EXPECT_EQ(line["phone"], i + 1);
    EXPECT_EQ(line["model"], "S45i");
    EXPECT_EQ(line["before"], phones[i].before);
    EXPECT_EQ(line["stored"], phones[i].stored);
    EXPECT_EQ(line["saved"], phones[i].saved);
    if (phones[i].reason)
      EXPECT_EQ(line["save"]["reason"], phones[i].reason);
    else
      EXPECT_TRUE(line["save"]["reason"].is_null());
    // The interrupt may reach the third phone's run before it has ended: its own exit
    // code may then say so; the two before it had ended long before.
    if (i < 2) {
      EXPECT_EQ(line["ok"], phones[i].saved);
    }
  }
  const auto& summary = lines[3];
  EXPECT_EQ(summary["summary"], true);
  EXPECT_EQ(summary["phones"], 3);
  EXPECT_EQ(summary["phonesSaved"], 2);
  EXPECT_EQ(summary["phonesNotSaved"], 1);
  EXPECT_EQ(summary["end"], "interrupt");
  EXPECT_EQ(summary["interrupt"], "SIGINT");
  EXPECT_EQ(summary["exitCode"], 11);
  EXPECT_EQ(summary["error"]["kind"], "notEverySaved");
}

// The end of standard input ends a bench that waits for its next phone; every phone it
// took was saved, so it ends with 0.
TEST(CliBench, TheEndOfInputEndsTheWaitForTheNextPhone) {
  VirtualPhoneProcess phone({"--sessions", "2", "--power-on-after", "0"});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();

  CliProcess bench({"set", "48", "--save", "--each", "--port", device}, false, /*pipeInput=*/true);
  ASSERT_TRUE(phone.WaitForError("virtual-phone: off for good after 2 sessions\n")) << phone.Errors();
  bench.CloseInput();
  const Ended ended = bench.Wait();
  EXPECT_EQ(ended.code, 0) << ended.err;
  EXPECT_EQ(phone.End(), 0);
  EXPECT_EQ(ended.out,
            "phone 1: S45i on " + device + ": contrast 42 (0x2A) -> 48 (0x30), saved (read back from the phone)\n"
            "phone 2: S45i on " + device + ": contrast 48 (0x30) -> 48 (0x30), saved (read back from the phone)\n"
            "2 phones, 2 saved, 0 not saved; ended at the end of standard input\n");
  EXPECT_TRUE(ended.ErrorLines().empty()) << ended.err;
}

// A port that cannot be opened stops the bench at once, with the port's exit code.
TEST(CliBench, APortThatCannotBeOpenedStopsTheBench) {
  CliProcess bench({"set", "48", "--save", "--each", "--port", "/dev/no-such-port"});
  const Ended ended = bench.Wait();
  EXPECT_EQ(ended.code, 3) << ended.err;
  EXPECT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
  EXPECT_EQ(ended.out.rfind("0 phones, 0 saved, 0 not saved; stopped: ", 0), 0u) << ended.out;
}

}  // namespace
