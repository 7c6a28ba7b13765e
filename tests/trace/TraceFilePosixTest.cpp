// SPDX-License-Identifier: GPL-3.0-or-later
// A trace that meets a full disk: at its start it is said at once; later, the records up
// to the failure stay whole lines, nothing follows them, and no end record claims the
// trace whole.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../support/SmallDisk.h"
#include "RecordingSeat.h"
#include "trace/TraceFile.h"
#include "trace/TracingSeat.h"

TEST(TraceFileDisk, ATraceThatCannotBeWrittenAtItsStartIsSaidAtOnce) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  try {
    trace::TraceFile file(common::NewFile(full), "/dev/full", {"phone-contrast-cli", "1", "info", std::nullopt});
    FAIL() << "a trace on /dev/full was taken for written";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot write the trace file /dev/full (No space left on device)");
  }
}

TEST(TraceFileDisk, ATraceThatMeetsAFullDiskKeepsWholeLinesAndNoEnd) {
  testsupport::SmallDisk disk;
  if (!disk.Missing().empty()) GTEST_SKIP() << disk.Missing();
  const std::string path = disk.Path() + "/t.jsonl";
  {
    trace::TraceFile file(path, {"phone-contrast-cli", "1", "info", std::nullopt});
    for (int i = 0; i < 200 && file.Failure().empty(); ++i)
      file.Write("status", {{"text", "waiting for power on... " + std::to_string(i)}});
    EXPECT_EQ(file.Failure(), "cannot write the trace file " + path + " (No space left on device)");
    const auto size = std::filesystem::file_size(path);
    file.Write("status", {{"text", "x"}});
    file.End({{"exitCode", 0}});
    EXPECT_EQ(std::filesystem::file_size(path), size);
  }
  std::ifstream in(path);
  int records = 0;
  for (std::string line; std::getline(in, line); ++records) {
    const auto record = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << "line " << records + 1 << " is cut: " << line;
    EXPECT_NE(record["event"], "end");
  }
  EXPECT_GT(records, 1);
}

// A window has no exit code to say it: the first failure of its trace is told in one box,
// at the next wait, and the run goes on.
TEST(TraceFileDisk, AWindowsTraceThatFailsLaterIsToldOnce) {
  testsupport::SmallDisk disk;
  if (!disk.Missing().empty()) GTEST_SKIP() << disk.Missing();
  const std::string path = disk.Path() + "/t.jsonl";
  trace::TraceFile file(path, {"phone-contrast", "1", "", std::nullopt});
  RecordingSeat window;
  trace::TracingSeat seat(window, file, trace::TraceFailureTold::InABox);
  seat.DispatchEvents();
  EXPECT_TRUE(window.boxes.empty());
  disk.Fill();
  session::WindowState state;
  for (int i = 0; i < 200 && file.Failure().empty(); ++i) {
    state.status = "waiting for power on... " + std::to_string(i);
    seat.Render(state);
  }
  ASSERT_FALSE(file.Failure().empty());
  seat.DispatchEvents();
  seat.PauseWithEvents(protocol::Clock::now());
  EXPECT_EQ(window.Texts(), (std::vector<std::string>{
                                "the trace file could not be written whole (cannot write the trace file " +
                                path + " (No space left on device)): it stops here, without its end record"}));
}
