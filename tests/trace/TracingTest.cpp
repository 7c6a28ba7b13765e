// SPDX-License-Identifier: GPL-3.0-or-later
// The tracing driver and seat over the scripted driver: one record per call, in order,
// with what a reader of the trace needs, written to the file as it happens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FakeSerialDriver.h"
#include "trace/TraceFile.h"
#include "trace/TracingDriver.h"
#include "trace/TracingSeat.h"

using nlohmann::json;

namespace {

// Gives each test a trace path of its own process and removes the file afterwards. The process id
// keeps test programs that run side by side apart, which matters because a trace refuses a name
// that is already taken.
class TraceTest : public ::testing::Test {
 protected:
  TraceTest() : path_(std::filesystem::temp_directory_path() /
                      ("trace-test-" + std::to_string(::getpid()) + ".jsonl")) {}
  ~TraceTest() override { std::filesystem::remove(path_); }

  // Every record written so far: the file is read as another process would read it.
  std::vector<json> Records() const {
    std::vector<json> records;
    std::ifstream in(path_);
    // The parse throws on a line that is not whole JSON, so a record cut in half fails the test
    // instead of being skipped.
    for (std::string line; std::getline(in, line);) records.push_back(json::parse(line));
    return records;
  }

  std::filesystem::path path_;
};

}  // namespace

// Drives a scripted device through the tracing driver and compares the trace with the calls made.
// The order of the calls below fixes the record indexes checked further down, so a call added in
// the middle shifts them.
TEST_F(TraceTest, EachDriverCallIsOneRecordWrittenAtOnce) {
  trace::TraceFile file(path_.string(), {"phone-contrast-cli", "9.8.7", "info", "/dev/ttyUSB0: FT232R"});
  FakeSerialDriver fake;
  // Only the single byte 55 gets an answer, one byte A0; whatever else is written stays
  // unanswered.
  fake.peer = [](const FakeSerialDriver::Bytes& bytes) {
    return bytes == FakeSerialDriver::Bytes{0x55} ? FakeSerialDriver::Bytes{0xA0} : FakeSerialDriver::Bytes{};
  };
  // Makes the first open fail, with a holder to name, so that the trace shows a refused open next
  // to one that succeeds.
  fake.busy = {"/dev/ttyS0:"};
  fake.holders = "minicom (process 1234)";
  trace::TracingDriver driver(fake, file);

  EXPECT_EQ(driver.Open("/dev/ttyS0:"), nullptr);
  {
    // The block ends the device's life before the records are read, which gives the closing
    // "close" record. The trace file itself is still open then, so no "end" record is expected.
    auto device = driver.Open("/dev/ttyUSB0:");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->SetLineState({57600, 8, serial::Parity::None, serial::StopBits::Two}));
    // The 100 is the total read limit: it returns as readTotalConstant in this call's record and
    // as limitMs in the record of the read below.
    EXPECT_TRUE(device->SetTimeouts({0, 0, 100, 0, 0}));
    device->PurgeReceive();
    std::uint32_t done = 0;
    const std::uint8_t probe[] = {0x55};
    EXPECT_TRUE(device->Write(probe, 1, done));
    std::uint8_t reply[2] = {};
    // Two bytes are asked for and the peer has sent one. The call still succeeds, and its record
    // tells the difference as want 2, got 1.
    EXPECT_TRUE(device->Read(reply, 2, done));
    fake.FailCall("Read");
    EXPECT_FALSE(device->Read(reply, 5, done));
    // Each record is in the file before the next call.
    const auto sofar = Records();
    ASSERT_FALSE(sofar.empty());
    EXPECT_EQ(sofar.back()["event"], "read");
    // Only the look that finds the device gone is a record: it is asked between exchanges.
    EXPECT_FALSE(device->HungUp());
    fake.hungUp = true;
    EXPECT_TRUE(device->HungUp());
  }

  const auto records = Records();
  std::vector<std::string> events;
  for (const auto& r : records) events.push_back(r["event"]);
  // Eleven records: the refused open and the good one both count, the failed read counts like the
  // one before it, and the first HungUp(), which found the device present, is absent.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "open", "open", "setLine", "setTimeouts", "purge",
                                               "write", "read", "read", "hangUp", "close"}));
  const json& start = records[0];
  EXPECT_EQ(start["program"], "phone-contrast-cli");
  EXPECT_EQ(start["version"], "9.8.7");
  EXPECT_EQ(start["port"], "/dev/ttyUSB0: FT232R");
  EXPECT_FALSE(start["system"].get<std::string>().empty());
  // The start record comes before SetLineState() was traced, yet it already carries the line
  // settings.
  EXPECT_EQ(start["line"], json::parse(R"({"baud":57600,"dataBits":8,"stopBits":"2","parity":"none"})"));

  EXPECT_EQ(records[1]["ok"], false);
  EXPECT_FALSE(records[1]["error"].get<std::string>().empty());
  EXPECT_EQ(records[1]["holders"], "minicom (process 1234)");
  EXPECT_EQ(records[2]["device"], "/dev/ttyUSB0:");
  EXPECT_EQ(records[3]["stopBits"], "2");
  EXPECT_EQ(records[4]["readTotalConstant"], 100);
  EXPECT_EQ(records[5]["side"], "receive");
  EXPECT_EQ(records[6]["frame"], "probe");
  EXPECT_EQ(records[6]["bytes"], "55");
  EXPECT_EQ(records[6]["dir"], "out");
  EXPECT_EQ(records[7]["bytes"], "A0");
  EXPECT_EQ(records[7]["want"], 2);
  EXPECT_EQ(records[7]["got"], 1);
  EXPECT_EQ(records[7]["limitMs"], 100);
  EXPECT_EQ(records[8]["ok"], false);
  EXPECT_TRUE(records[8].contains("error"));
  EXPECT_EQ(records[9]["error"], "hung up");
  // Starting at -1 lets a first record at time 0 pass. Equal times are accepted as well, since two
  // calls may fall on the same clock reading.
  double last = -1;
  std::int64_t lastNs = 0;
  for (const auto& r : records) {
    EXPECT_GE(r["t"].get<double>(), last) << "a monotonic clock";
    EXPECT_GE(r["ns"].get<std::int64_t>(), lastNs);
    last = r["t"];
    lastNs = r["ns"];
  }
}

// The sink's failure is told once, in a box at the next wait, by a seat that is to tell
// it; a host that tells it itself gets no box.
TEST(TraceSeat, ASinksFailureIsToldOnceWhereTheSeatTellsIt) {
  // A sink whose failure the test switches on by setting the text; an empty text means that
  // nothing has failed.
  struct FailingSink : trace::TraceSink {
    std::string failure;
    void Write(const std::string&, trace::Record) override {}
    std::string Failure() const override { return failure; }
  };
  struct Host : session::Seat {
    std::vector<std::string> boxes;
    void Render(const session::WindowState&) override {}
    void Show(const session::Notice& notice) override { boxes.push_back(notice.text); }
  };
  for (const auto told : {trace::TraceFailureTold::ByHost, trace::TraceFailureTold::InABox}) {
    FailingSink sink;
    // Both halves of the tee are the same sink, so both report the failure at once. The single box
    // expected below therefore also shows that the text is not doubled.
    trace::TeeSink both(sink, sink);
    Host host;
    trace::TracingSeat seat(host, both, told);
    seat.DispatchEvents();
    EXPECT_TRUE(host.boxes.empty()) << "nothing failed yet";
    sink.failure = "disk full";
    seat.DispatchEvents();
    // A second wait with the failure still standing: it must not bring a second box.
    seat.PauseWithEvents(protocol::Clock::now());
    if (told == trace::TraceFailureTold::ByHost) {
      EXPECT_TRUE(host.boxes.empty());
    } else {
      EXPECT_EQ(host.boxes, std::vector<std::string>{"the trace file could not be written whole (disk "
                                                     "full): it stops here, without its end record"});
    }
  }
}

TEST_F(TraceTest, TheSeatTracesStatusChangesAndBoxesAndPassesThemOn) {
  // Renders and boxes go into one list, so the comparison also covers their order relative to each
  // other. A notice with a caption is noted as an error, one without as a plain box.
  struct Host : session::Seat {
    std::vector<std::string> seen;
    void Render(const session::WindowState& state) override { seen.push_back("render " + state.status); }
    void Show(const session::Notice& notice) override {
      seen.push_back(notice.caption.empty() ? "box " + notice.text
                                            : "error " + notice.caption + ": " + notice.text);
    }
  } host;
  {
    // The block closes the trace before the file is read; without it the fifth record, the end,
    // would not be there yet.
    trace::TraceFile file(path_.string(), {"phone-contrast", "1", "", std::nullopt});
    trace::TracingSeat seat(host, file);
    session::WindowState state;
    state.status = "waiting for power on...";
    seat.Render(state);
    // Only the slider moves, so the host gets a second render while the trace keeps one status
    // record. That makes five records in all: start, status, two boxes and end.
    state.sliderPosition = 5;
    seat.Render(state);  // the same status: nothing new to trace
    seat.Show({session::NoticeKind::PortError, "Error opening the port", "COM Port Error", {}});
    seat.ShowMessage("error starting servicemode");
  }
  EXPECT_EQ(host.seen, (std::vector<std::string>{"render waiting for power on...", "render waiting for power on...",
                                                  "error COM Port Error: Error opening the port",
                                                  "box error starting servicemode"}));
  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  // The port was given as nullopt, and the record holds it as an explicit null.
  EXPECT_EQ(records[0]["port"], nullptr);
  // Compares the whole record, so an extra field would fail too. The two times differ from run to
  // run and are therefore copied from the record itself into the expected text.
  EXPECT_EQ(records[1], json::parse(R"({"t":)" + records[1]["t"].dump() + R"(,"ns":)" +
                                    records[1]["ns"].dump() +
                                    R"(,"event":"status","text":"waiting for power on..."})"));
  EXPECT_EQ(records[2]["caption"], "COM Port Error");
  EXPECT_EQ(records[3]["text"], "error starting servicemode");
  EXPECT_EQ(records[3]["caption"], nullptr);
  EXPECT_EQ(records[4]["event"], "end");  // written as the trace closes: it is whole
}

// A trace is a file of its own: a missing folder, a name that is taken (by a file, a
// link to one, a dangling link) is said at once, and what is there stays as it was.
TEST_F(TraceTest, AFileThatCannotBeCreatedNewIsSaidAtOnce) {
  namespace fs = std::filesystem;
  // Named after the fixture's path, so it is this process's own too. The fixture removes only
  // path_, hence the remove_all at the end of the test.
  const fs::path folder = path_.parent_path() / (path_.stem().string() + "-folder");
  fs::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the text is on disk before a trace
  // tries the name.
  std::ofstream(folder / "taken.jsonl") << "someone's file";
  std::error_code ec;
  // The error_code form does not throw where links cannot be made; the link cases are then
  // dropped. The link's target is left uncreated on purpose.
  fs::create_symlink(folder / "missing.jsonl", folder / "dangling.jsonl", ec);
  const bool links = !ec;
  if (links) fs::create_symlink(folder / "taken.jsonl", folder / "link.jsonl");
  std::vector<fs::path> paths{folder / "no-such-folder" / "t.jsonl", folder / "taken.jsonl"};
  if (links) paths.insert(paths.end(), {folder / "dangling.jsonl", folder / "link.jsonl"});
  for (const auto& path : paths) {
    try {
      trace::TraceFile file(path.string(), {"phone-contrast-cli", "1", "info", std::nullopt});
      // Reached only when the constructor did not throw. ADD_FAILURE, unlike FAIL, does not leave
      // the test, so the remaining paths are still tried and the folder is still removed.
      ADD_FAILURE() << "opened " << path;
    } catch (const std::runtime_error& error) {
      // Only the start of the message is compared, as the reason after it differs between the
      // cases.
      EXPECT_NE(std::string(error.what()).find("cannot create the trace file " + path.string()), std::string::npos)
          << error.what();
    }
  }
  {
    // Covers two cases at once: the taken name itself and the link that leads to it.
    std::ifstream taken(folder / "taken.jsonl");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "someone's file");
  }
  // A trace opened through the dangling link would have created its target here.
  EXPECT_FALSE(fs::exists(folder / "missing.jsonl"));
  if (!links) std::cout << "no symbolic links on this system: the link cases were left out\n";
  fs::remove_all(folder);
}
