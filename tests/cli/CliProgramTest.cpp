// SPDX-License-Identifier: GPL-3.0-or-later
// The real phone-contrast-cli against a phone on a pseudo-terminal: what reaches the
// phone byte for byte, what the tool prints where, and its exit code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <set>
#include <thread>

#include "CliProcess.h"
#include "WireBytes.h"
#include "BootBlockLiteral.h"
#include "VirtualPhone.h"
#include "serial/TCommPort.h"

using namespace std::chrono_literals;
using clitest::CliProcess;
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

// Runs the tool as a child process against a virtual phone and checks three things together: the
// exit code, the text or JSON it prints, and the phone's record of probes, boot blocks and frames.
// A test usually configures a phone, passes its device path with --port, waits for the tool to
// end, then inspects a snapshot of the record. The phone's side may lag behind the tool's exit, so
// tests that look for the exit frame first wait for it or for the phone's return to its normal
// stage. Tests that signal the tool also wait on the record beforehand, so the signal lands in a
// known phase.
constexpr auto kLimit = 10000ms;  // for what the tool does in another process

// A phone that gets through the whole start. The contrast is the first of ten stored bytes; the
// other nine are all different, so a save that moved, dropped or swapped one would show in the
// byte comparison.
PhoneConfig Phone(const std::string& model, protocol::Byte contrast) {
  PhoneConfig config;
  config.switchOnAfterProbes = 2;
  config.model = vphone::ModelBytes(model);
  config.storedBlock = {contrast, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  config.leadingZeros = 2;
  return config;
}

// The default configuration serves as a phone that stays off: the tests using it see probes but no
// boot block.
PhoneConfig NeverOn() { return PhoneConfig{}; }

// Keeps the order of the record, which the tests rely on to find the last frame and those that
// follow a given one.
std::vector<FrameKind> Kinds(const PhoneRecord& record) {
  std::vector<FrameKind> kinds;
  for (const auto& frame : record.frames) kinds.push_back(frame.kind);
  return kinds;
}

// Closes at the end of the scope, also when an ASSERT leaves the test early. Closing it gives up a
// flock taken through it, so one case's lock does not reach the next.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Nobody holds the device any more.
bool Released(const std::string& path) {
  // This process tries to open the device itself, so the question only makes sense once the tool
  // has ended.
  TCommPort port;
  return static_cast<bool>(port.Open(path));
}

// The one error line, last on standard error, and nothing on standard output.
void ExpectOneErrorLine(const Ended& ended, const std::string& says) {
  // Holds for runs without --json; with it, even a failed run prints an object on standard output.
  EXPECT_EQ(ended.out, "") << "results only";
  const auto lines = ended.ErrorLines();
  // An ASSERT here leaves only this helper, and the calling test runs on. It is needed because the
  // checks below read lines[0].
  ASSERT_EQ(lines.size(), 1u) << ended.err;
  EXPECT_NE(lines[0].find(says), std::string::npos) << lines[0];
  // The 1 is for the newline. For the line "phone-contrast-cli: x", 21 characters, the last 22 of
  // standard error must be that line and its line end, so nothing may follow it.
  EXPECT_EQ(ended.err.substr(ended.err.size() - lines[0].size() - 1), lines[0] + "\n")
      << "the error is the last thing said";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The protocol's frames copied into Bytes, so that they can be joined by Concat and compared with
// what the phone received.
const Bytes kPing(protocol::PingFrame.begin(), protocol::PingFrame.end());
const Bytes kPhoneInfo(protocol::PhoneInfoFrame.begin(), protocol::PhoneInfoFrame.end());
const Bytes kReadBlock(protocol::ReadBlockFrame.begin(), protocol::ReadBlockFrame.end());
const Bytes kWritePrepare(protocol::WritePrepareFrame.begin(), protocol::WritePrepareFrame.end());
const Bytes kExit(protocol::ExitServiceFrame.begin(), protocol::ExitServiceFrame.end());
const Bytes kBoot = BytesOfHex(kBootBlockHex);

}  // namespace

TEST(CliInfo, SmallAndLargeRangePhonesByteForByte) {
  const struct {
    const char* model;
    protocol::Byte stored;
    bool json;
    // The two models differ in range and in what its ends look like, so the pair shows that both
    // follow the model the phone reports and are not fixed.
    int maximum;
    const char* low;
    const char* high;
  } cases[] = {{"S45i", 0x2A, true, 63, "white", "black"}, {"S55", 0x5A, false, 127, "blue", "white"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    VirtualPhone phone(Phone(c.model, c.stored));
    std::vector<std::string> args{"info", "--port", phone.DevicePath()};
    if (c.json) args.push_back("--json");
    const Ended ended = RunTool(args);
    ASSERT_EQ(ended.code, 0) << ended.err;

    if (c.json) {
      // A single newline means the object is on one line with nothing before or after it on a line
      // of its own. The ASSERT stops the test before text of another shape is parsed.
      ASSERT_EQ(std::count(ended.out.begin(), ended.out.end(), '\n'), 1) << "one object: " << ended.out;
      const json result = json::parse(ended.out);
      EXPECT_EQ(result["port"], phone.DevicePath());
      EXPECT_EQ(result["model"], c.model);
      EXPECT_EQ(result["range"]["max"], c.maximum);
      EXPECT_EQ(result["captions"]["low"], c.low);
      EXPECT_EQ(result["captions"]["high"], c.high);
      EXPECT_EQ(result["stored"], c.stored);
      EXPECT_EQ(result["port"], phone.DevicePath());
      EXPECT_EQ(result["error"], nullptr);
      // The stored block as Phone built it: the contrast 2A, then the nine filler bytes, in hex
      // without spaces. The text form below separates them.
      EXPECT_EQ(result["block"], "2A112233445566778899");
    } else {
      EXPECT_TRUE(Has(ended.out, "model     S55\n")) << ended.out;
      EXPECT_TRUE(Has(ended.out, "range     0..127, blue..white\n")) << ended.out;
      EXPECT_TRUE(Has(ended.out, "contrast  90 (0x5A)\n")) << ended.out;
      EXPECT_TRUE(Has(ended.out, "block     5A 11 22 33 44 55 66 77 88 99\n")) << ended.out;
    }
    EXPECT_TRUE(Has(ended.err, "waiting for power on... switch the phone on now\n")) << ended.err;
    EXPECT_TRUE(Has(ended.err, "phone powered on, loading boot...\n"));
    EXPECT_TRUE(Has(ended.err, std::string("Servicemode ready (") + c.model + ")\n"));
    EXPECT_TRUE(ended.ErrorLines().empty()) << ended.err;

    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); },
                                kLimit));
    const PhoneRecord record = phone.Snapshot();
    // How often the tool pings depends on when the phone becomes ready, so the count is taken from
    // the record. The comparison below still fixes where the pings may stand: after the boot block
    // and before the phone info request.
    const std::size_t pings = record.FramesOf(FrameKind::Ping).size();
    ASSERT_GE(pings, 2u) << "readiness and identification";
    // Compares everything received, so one stray byte fails it. Bytes(3, 0x55) with round brackets
    // is three probes of 55; braces would make the two bytes 03 55.
    EXPECT_EQ(record.AllReceived(), Concat(Bytes(3, 0x55), kBoot, Times(pings, kPing),
                                           kPhoneInfo, kReadBlock, kExit));
    EXPECT_FALSE(record.liveContrast) << "info shows nothing on the display";
    EXPECT_TRUE(Released(phone.DevicePath()));
  }
}

TEST(CliSet, LiveAndSavedByteForByte) {
  const struct {
    const char* model;
    protocol::Byte stored;
    // The values cover both notations: "0x30" is read as hex, while "112" is decimal and goes out
    // as 0x70.
    const char* value;
    protocol::Byte sent;
    bool save;
    // For 0x30 the check is 9F ^ 30 = AF, for 0x70 it is 9F ^ 70 = EF. The unsaved case sends no
    // block, so its 0 is not used.
    protocol::Byte check;  // 8E ^ 11 ^ 22 ^ ... ^ 99 = 9F, then the contrast
  } cases[] = {{"S45i", 0x2A, "0x30", 0x30, true, 0xAF},
               {"S55", 0x5A, "112", 0x70, true, 0xEF},
               {"S55", 0x5A, "20", 20, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.value);
    VirtualPhone phone(Phone(c.model, c.stored));
    std::vector<std::string> args{"set", c.value, "--port", phone.DevicePath(), "--json"};
    if (c.save) args.push_back("--save");
    const Ended ended = RunTool(args);
    ASSERT_EQ(ended.code, 0) << ended.err;
    const json result = json::parse(ended.out);
    EXPECT_EQ(result["shown"], c.sent);
    // Without --save the value is only shown: "shown" is the new one while "stored" must still be
    // what the phone held before, 0x5A in the last case.
    EXPECT_EQ(result["stored"], c.save ? c.sent : c.stored);
    EXPECT_EQ(result["saved"], c.save);
    EXPECT_EQ(result["model"], c.model);

    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return !r.FramesOf(FrameKind::ExitService).empty(); },
                                kLimit));
    const PhoneRecord record = phone.Snapshot();
    const std::size_t pings = record.FramesOf(FrameKind::Ping).size();
    // The third byte is the XOR of the first two, 05 ^ 02 = 07, and the second counts the bytes
    // after the third: 10 and the contrast. The block below follows the same pattern, with 14 ^ 10
    // = 04 and 0x10, that is 16, bytes after it.
    const Bytes live{0x05, 0x02, 0x07, 0x10, c.sent};
    // The 8E in the check's sum is the XOR of the eight bytes before the contrast: 14, 10, 04, 12,
    // 8F, 13, 00, 00. The check thus covers the whole frame in front of it. Without --save this
    // part is empty and the exit frame must come straight after the live value.
    const Bytes saved = c.save ? Concat(kWritePrepare, Bytes{0x14, 0x10, 0x04, 0x12, 0x8F, 0x13, 0x00, 0x00,
                                                             c.sent, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                                             0x77, 0x88, 0x99, c.check},
                                       kReadBlock)  // read back to confirm
                               : Bytes{};
    EXPECT_EQ(record.AllReceived(), Concat(Bytes(3, 0x55), kBoot, Times(pings, kPing),
                                           kPhoneInfo, kReadBlock, live, saved, kExit));
    EXPECT_EQ(record.liveContrast, c.sent);
    // Looks at the phone's own memory, not only at the traffic: a save must have changed the first
    // byte, and a run without --save must have left it.
    EXPECT_EQ(record.storedBlock[0], c.save ? c.sent : c.stored);
  }
}

// Arguments, values and ports that end a run before or instead of its work.
TEST(CliRefusals, EachEndsWithItsCodeAndOneLine) {
  enum class Device { None, SmallRange, LargeRange, Held, Locked };
  const struct {
    std::vector<std::string> args;  // "DEV": the phone's device
    Device device;
    int code;
    const char* says;
    bool serviceMode;  // reached, so the phone must have been let go
  } cases[] = {
      {{"set", "abc", "--port", "DEV"}, Device::SmallRange, 2, "VALUE must be a contrast", false},
      {{"set", "64", "--port", "DEV"}, Device::SmallRange, 2, "64 (0x40) is out of range for this phone (S45i: 0..63)", true},
      {{"set", "0x80", "--save", "--port", "DEV"}, Device::LargeRange, 2, "128 is out of range for every phone", false},
      {{"info", "--wait", "0", "--port", "DEV"}, Device::SmallRange, 2, "--wait", false},
      {{"adjust", "--port", "DEV"}, Device::SmallRange, 2, "terminal", false},
      {{"frobnicate"}, Device::None, 2, "frobnicate", false},
      {{"info", "--port", ""}, Device::None, 2, "--port needs a port such as /dev/ttyUSB0 or COM1, not an empty name", false},
      {{"set", "10", "--port= "}, Device::None, 2, "--port needs a port", false},
      {{"restore", "/phone-contrast-test-no-such-folder/missing.block", "--port", "/dev/null"}, Device::None, 2,
       "cannot read /phone-contrast-test-no-such-folder/missing.block: there is no such file", false},
      {{"restore", "/", "--port", "/dev/null"}, Device::None, 2,
       "cannot read /: it is a folder or a device, or reading it is not allowed", false},
      {{"info", "--port", "/dev/phone-contrast-test-no-such-device"}, Device::None, 3,
       "cannot open the port /dev/phone-contrast-test-no-such-device", false},
      {{"info", "--port", "COM0"}, Device::None, 3, "cannot open the port COM0", false},
      // The kernel keeps a program's name to 15 characters.
      {{"set", "10", "--port", "DEV"}, Device::Held, 3, "it is held by cli_program_tes", false},
      {{"set", "10", "--port", "DEV"}, Device::Locked, 3, "it is held by cli_program_tes", false},
      {{"info", "--port", "FILE"}, Device::None, 3, "it is a regular file, not a serial port", false},
      {{"info", "--port", "/"}, Device::None, 3, "it is a folder, not a serial port", false},
      {{"info", "--port", "/dev/null"}, Device::None, 3, "it is a device, but not a serial port", false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::optional<VirtualPhone> phone;
    if (c.device == Device::SmallRange || c.device == Device::Held || c.device == Device::Locked)
      phone.emplace(Phone("S45i", 0x2A));
    if (c.device == Device::LargeRange) phone.emplace(Phone("S55", 0x2A));
    TCommPort holder;  // another program that has the port
    if (c.device == Device::Held) {
      ASSERT_TRUE(holder.Open(phone->DevicePath()));
    }
    // Another program that only locks the port, as a lock-taking program does.
    FileDescriptor locker;
    if (c.device == Device::Locked) {
      locker.fd = ::open(phone->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_EQ(::flock(locker.fd, LOCK_EX | LOCK_NB), 0);
    }
    const std::string file = ::testing::TempDir() + "cli-refusal-not-a-port";
    std::ofstream(file) << "no port\n";
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "DEV") a = phone->DevicePath();
      if (a == "FILE") a = file;
    }

    const Ended ended = RunTool(args);
    EXPECT_EQ(ended.code, c.code) << ended.err;
    ExpectOneErrorLine(ended, c.says);
    if (!phone) continue;
    const PhoneRecord record = phone->Snapshot();
    EXPECT_TRUE(record.FramesOf(FrameKind::SetContrast).empty()) << "nothing shown";
    EXPECT_TRUE(record.FramesOf(FrameKind::WriteBlock).empty()) << "nothing written";
    if (c.serviceMode) {
      ASSERT_TRUE(phone->WaitUntil([](const PhoneRecord& r) { return r.stage == vphone::Stage::Normal; },
                                   kLimit));
      EXPECT_EQ(Kinds(phone->Snapshot()).back(), FrameKind::ExitService);
    } else {
      EXPECT_EQ(record.probes, 0) << "refused before it began";
    }
  }
}

// With --json a script gets one object whatever happened, in one schema: the error's
// code and kind, and nulls for what the run did not find out.
TEST(CliJson, EveryEndIsOneObject) {
  const struct {
    std::vector<std::string> args;  // "DEV": the phone's device; "ENTRY": it with a description
    bool phoneOn;
    int code;
    const char* kind;
    const char* command;  // null: none known
    bool portKnown;
  } cases[] = {
      {{"frobnicate", "--json"}, false, 2, "usage", nullptr, false},
      {{"info", "--json", "--bogus"}, false, 2, "usage", "info", false},
      {{"set", "200", "--json", "--port", "DEV"}, false, 2, "usage", "set", false},
      {{"info", "--json", "--port", "/dev/phone-contrast-test-no-such-device"}, false, 3, "port", "info", true},
      {{"info", "--json", "--wait", "0.5", "--port", "DEV"}, false, 4, "noAnswer", "info", true},
      {{"info", "--json", "--port", "ENTRY"}, true, 0, nullptr, "info", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    VirtualPhone phone(c.phoneOn ? Phone("S45i", 0x2A) : NeverOn());
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "DEV") a = phone.DevicePath();
      if (a == "ENTRY") a = phone.DevicePath() + ": a virtual phone";
    }
    const Ended ended = RunTool(args);
    EXPECT_EQ(ended.code, c.code) << ended.err;
    ASSERT_EQ(std::count(ended.out.begin(), ended.out.end(), '\n'), 1) << ended.out;
    const json result = json::parse(ended.out);
    EXPECT_EQ(result["schemaVersion"], 2);
    EXPECT_EQ(result["exitCode"], c.code);
    EXPECT_EQ(result["ok"], c.code == 0);
    EXPECT_EQ(result["command"], c.command ? json(c.command) : json(nullptr));
    if (c.kind) {
      EXPECT_EQ(result["error"]["code"], c.code);
      EXPECT_EQ(result["error"]["kind"], c.kind);
      ASSERT_EQ(ended.ErrorLines().size(), 1u) << ended.err;
      EXPECT_EQ("phone-contrast-cli: " + result["error"]["message"].get<std::string>(), ended.ErrorLines()[0]);
      EXPECT_EQ(result["model"], nullptr);
      EXPECT_EQ(result["stored"], nullptr);
      EXPECT_EQ(result["shown"], nullptr) << "nothing was sent to the display";
      EXPECT_EQ(result["shownHex"], nullptr);
    } else {
      EXPECT_EQ(result["error"], nullptr);
      EXPECT_EQ(result["stored"], 0x2A);
    }
    // The device, never the text given around it.
    if (c.portKnown && c.code != 3) {
      EXPECT_EQ(result["port"], phone.DevicePath());
    }
    if (!c.portKnown) {
      EXPECT_EQ(result["port"], nullptr);
    }
  }
}

TEST(CliWait, RunningOutCancelsTheStart) {
  VirtualPhone phone(NeverOn());
  const Ended ended = RunTool({"info", "--wait", "1", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 4) << ended.err;
  ExpectOneErrorLine(ended, "the phone did not answer within 1 s");
  // Standard error is no terminal here: the wait is told once, as a line of a log.
  EXPECT_EQ(ended.err,
            "waiting for power on... switch the phone on now\n"
            "phone-contrast-cli: the phone did not answer within 1 s; check the port and the cable, "
            "switch the phone off, run again and then switch the phone on\n");
  const PhoneRecord record = phone.Snapshot();
  EXPECT_GT(record.probes, 1);
  EXPECT_TRUE(record.bootBlocks.empty());
  EXPECT_TRUE(Released(phone.DevicePath()));
}

// The limit holds while the boot block's service mode comes up too: a phone that took the
// block but never answers is pinged twice more to let it go, gets no exit frame it could
// not hear, and the tool says it may still come up in service mode.
TEST(CliWait, TheLimitHoldsWhileTheServiceModeComesUp) {
  PhoneConfig config = Phone("S45i", 0x2A);
  config.bootDelay = std::chrono::hours(1);
  VirtualPhone phone(config);
  const Ended ended = RunTool({"info", "--wait", "1", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 4) << ended.err;
  ExpectOneErrorLine(ended, "took the boot block, but its service mode did not answer within 1 s; "
                            "it may still come up in service mode");
  const PhoneRecord record = phone.Snapshot();
  EXPECT_EQ(record.bootBlocks.size(), 1u);
  EXPECT_TRUE(record.FramesOf(FrameKind::ExitService).empty());
  EXPECT_TRUE(Released(phone.DevicePath()));
}

TEST(CliBoot, ARefusedBootBlockIsExitCodeFive) {
  PhoneConfig config = Phone("S45i", 0x20);
  // An answer to the boot block that the tool does not accept; it must end with its own code, 5,
  // and not as a phone that gave no answer, which is 4.
  config.bootAnswer = 0x5A;
  VirtualPhone phone(config);
  const Ended ended = RunTool({"info", "--port", phone.DevicePath()});
  EXPECT_EQ(ended.code, 5) << ended.err;
  ExpectOneErrorLine(ended, "error starting servicemode");
  EXPECT_EQ(phone.Snapshot().bootBlocks.size(), 1u);
  // Service mode was never reached, so no frame may follow the refused block, not even the exit
  // frame.
  EXPECT_TRUE(phone.Snapshot().frames.empty());
  EXPECT_TRUE(Released(phone.DevicePath()));
}

// A pulled cable in service mode: the read fails, then the exit frame's write does; the
// tool says the first, once.
TEST(CliVanish, TheDeviceVanishingInServiceModeIsOneLine) {
  const struct {
    std::vector<std::string> args;
    FrameKind vanishOn;
  } cases[] = {{{"set", "0x21", "--save"}, FrameKind::SetContrast},
               {{"info"}, FrameKind::ReadBlock},
               // The exit frame then fails on the dead line too: that is no second line.
               {{"info", "-q"}, FrameKind::Ping},
               {{"set", "0x21", "-q"}, FrameKind::PhoneInfo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    PhoneConfig config = Phone("S45i", 0x20);
    config.vanishOnFrame = c.vanishOn;
    VirtualPhone phone(config);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", phone.DevicePath()});
    const Ended ended = RunTool(args);
    EXPECT_EQ(ended.code, 3) << ended.err;
    ExpectOneErrorLine(ended, "the port " + phone.DevicePath() + " failed: ");
    if (c.args.back() == "-q") {
      EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    }
    EXPECT_TRUE(phone.Snapshot().FramesOf(FrameKind::WritePrepare).empty());
  }
}

TEST(CliInterrupt, WhileProbingEndsAtOnceWithTheSignalsCode) {
  const struct {
    int signal;
    const char* name;
    // 128 plus the signal's number, as a shell reports it: SIGINT is 2 and gives 130, SIGTERM 15
    // gives 143, SIGHUP 1 gives 129.
    int code;
  } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPhone phone(NeverOn());
    CliProcess tool({"info", "--port", phone.DevicePath()});
    // Three probes prove that the tool is up and in its probing loop. A signal sent earlier could
    // strike while it is still starting.
    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.probes >= 3; }, kLimit));
    tool.Signal(c.signal);
    const Ended ended = tool.Wait();
    EXPECT_EQ(ended.code, c.code) << ended.err;
    ExpectOneErrorLine(ended, std::string("interrupted by ") + c.name);
    const PhoneRecord record = phone.Snapshot();
    EXPECT_TRUE(record.bootBlocks.empty());
    EXPECT_TRUE(record.frames.empty()) << "not in service mode: no exit frame either";
    EXPECT_TRUE(Released(phone.DevicePath()));
  }
}

// After the boot block the phone is pinged until its service mode answers. An interrupt
// that comes while a ping's reply is read ends that read and the wait: no further ping,
// only the exit frame, owed since the boot ROM took the boot block.
TEST(CliInterrupt, WhileWaitingForServiceModeNoFurtherPing) {
  PhoneConfig config = Phone("S45i", 0x2A);
  config.bootDelay = 60000ms;
  VirtualPhone phone(config);
  CliProcess tool({"info", "--port", phone.DevicePath()});
  // A booting phone records what reaches the line, not frames.
  const auto pingsWhileBooting = [](const PhoneRecord& r) {
    const auto booting = r.Reached(vphone::Stage::Booting);
    return booting ? std::count_if(r.received.begin(), r.received.end(),
                                   [&](const vphone::TimedBytes& b) { return b.time > *booting; })
                   : 0;
  };
  ASSERT_TRUE(phone.WaitUntil([&](const PhoneRecord& r) { return pingsWhileBooting(r) >= 2; }, kLimit));
  // Past the exchange's 100 ms pause, into the read of the ping's reply: only there a
  // signal is not seen by a wait.
  std::this_thread::sleep_for(400ms);
  const auto signalled = vphone::Clock::now();
  tool.Signal(SIGINT);
  const Ended ended = tool.Wait();
  EXPECT_EQ(ended.code, 130) << ended.err;
  ExpectOneErrorLine(ended, "interrupted by SIGINT; the port is closed: it took the boot block, but its "
                            "service mode did not answer in time to be let go");
  const auto receivedAfterSignal = [&](const PhoneRecord& r) {
    Bytes after;
    for (const auto& bytes : r.received)
      if (bytes.time >= signalled) after.insert(after.end(), bytes.bytes.begin(), bytes.bytes.end());
    return after;
  };
  // The tool may end before the phone's side has read its last frame off the line.
  const Bytes twoPings{0x02, 0x01, 0x03, 0x14, 0x02, 0x01, 0x03, 0x14};
  phone.WaitUntil([&](const PhoneRecord& r) { return receivedAfterSignal(r).size() >= twoPings.size(); },
                  kLimit);
  // Two pings to let it go, and no exit frame into a phone that cannot hear it yet.
  EXPECT_EQ(receivedAfterSignal(phone.Snapshot()), twoPings);
  EXPECT_TRUE(Released(phone.DevicePath()));
}

// In service mode the phone is let go after the exchange under way, and a save that has
// begun is written whole first; the tool says whether the phone now stores the value.
TEST(CliInterrupt, InServiceModeTheExitFrameFollowsTheExchangeUnderWay) {
  const struct {
    std::vector<std::string> args;
    FrameKind signalOn;  // the frame under way when the signal comes
    int signal;
    // A save that was completed despite the signal ends with 7 instead of 128 plus the signal, so
    // a script can tell that the phone did change.
    int code;
    std::vector<FrameKind> after;  // what follows it on the wire
    const char* says;
    // Empty for runs without --json, which must then print nothing on standard output; the message
    // is the only word on the save there.
    std::optional<bool> saved;  // set --save --json: the result's "saved"
  } cases[] = {
      {{"info"}, FrameKind::PhoneInfo, SIGINT, 130, {FrameKind::ExitService}, "interrupted by SIGINT", {}},
      {{"info"}, FrameKind::ReadBlock, SIGHUP, 129, {FrameKind::ExitService}, "interrupted by SIGHUP", {}},
      {{"set", "0x30", "--save"}, FrameKind::SetContrast, SIGINT, 130, {FrameKind::ExitService},
       "before the value was saved: nothing was written", {}},
      {{"set", "0x30", "--save", "--json"}, FrameKind::SetContrast, SIGINT, 130, {FrameKind::ExitService},
       "before the value was saved: nothing was written", false},
      // A save that has begun is written and read back before the phone is let go.
      {{"set", "0x30", "--save"}, FrameKind::WritePrepare, SIGTERM, 7,
       {FrameKind::WriteBlock, FrameKind::ReadBlock, FrameKind::ExitService},
       "after the value was saved", {}},
      {{"set", "0x30", "--save", "--json"}, FrameKind::WritePrepare, SIGINT, 7,
       {FrameKind::WriteBlock, FrameKind::ReadBlock, FrameKind::ExitService},
       "after the value was saved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args.front()) + " " + vphone::FrameKindName(c.signalOn));
    VirtualPhone phone(Phone("S45i", 0x20));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", phone.DevicePath()});
    CliProcess tool(args);
    // Slow answers in service mode keep the exchange under way while the signal travels.
    // (The boot ROM must answer in time: its answers are read within 100 ms.)
    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == vphone::Stage::ServiceMode; },
                                kLimit));
    // Changed only after the phone is in service mode, since a delay of 400 ms during the boot
    // would exceed the 100 ms in which the boot answers are read.
    phone.Reconfigure([](PhoneConfig& config) { config.replyDelay = 400ms; });
    const FrameKind on = c.signalOn;
    // The phone has recorded the frame but holds back its reply, so the signal reaches the tool in
    // the middle of this exchange.
    ASSERT_TRUE(phone.WaitUntil([on](const PhoneRecord& r) { return !r.FramesOf(on).empty(); }, kLimit));
    tool.Signal(c.signal);
    const Ended ended = tool.Wait();
    EXPECT_EQ(ended.code, c.code) << ended.err;
    const auto lines = ended.ErrorLines();
    ASSERT_EQ(lines.size(), 1u) << ended.err;
    EXPECT_TRUE(Has(lines[0], c.says)) << lines[0];
    if (c.saved) {
      const json result = json::parse(ended.out);
      EXPECT_EQ(result["saved"], *c.saved);
      EXPECT_EQ(result["error"]["code"], c.code);
      // Can be fixed here because both cases with --json send SIGINT.
      EXPECT_EQ(result["interrupt"], "SIGINT");
    } else {
      EXPECT_EQ(ended.out, "");
    }

    ASSERT_TRUE(phone.WaitUntil([](const PhoneRecord& r) { return r.stage == vphone::Stage::Normal; }, kLimit));
    const auto kinds = Kinds(phone.Snapshot());
    // Searches for the frame that was under way and compares all that came after it, so an extra
    // frame fails as much as an absent one.
    const auto at = std::find(kinds.begin(), kinds.end(), c.signalOn);
    ASSERT_NE(at, kinds.end());
    EXPECT_EQ(std::vector<FrameKind>(at + 1, kinds.end()), c.after);
    EXPECT_TRUE(Released(phone.DevicePath()));
  }
}

// --quiet leaves the result and errors only; --verbose adds every exchange.
TEST(CliInfo, QuietAndVerbose) {
  const struct {
    const char* option;
    std::vector<const char*> said;
    // The "> " stands for any exchange line: with --quiet not even one may appear.
    std::vector<const char*> unsaid;
  } cases[] = {
      {"--quiet", {}, {"waiting for power on", "Servicemode ready", "> "}},
      {"--verbose",
       {"waiting for power on... switch the phone on now\n", "> probe 55\n", "< A0 (1 of 2 bytes",
        "> ping 02 01 03 14\n", "< 02 02 00 14 AA (5 of 5 bytes", "> exit service 0E 01 0F 04\n",
        "Servicemode ready (S45i)\n"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    VirtualPhone phone(Phone("S45i", 0x2A));
    const Ended ended = RunTool({"info", c.option, "--port", phone.DevicePath()});
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_TRUE(Has(ended.out, "contrast  42 (0x2A)\n")) << ended.out;
    for (const char* part : c.said) EXPECT_TRUE(Has(ended.err, part)) << part << " in " << ended.err;
    for (const char* part : c.unsaid) EXPECT_FALSE(Has(ended.err, part)) << part << " in " << ended.err;
    // Stricter than the list of unsaid parts: a quiet run that succeeds writes nothing at all to
    // standard error.
    if (std::string(c.option) == "--quiet") {
      EXPECT_EQ(ended.err, "");
    }
  }
  // Errors still show when quiet.
  const Ended failed = RunTool({"info", "--quiet", "--port", "/dev/phone-contrast-test-no-such-device"});
  // The same code as without --quiet; the option changes what is said, not how the run ends.
  EXPECT_EQ(failed.code, 3);
  ExpectOneErrorLine(failed, "cannot open the port");
}

TEST(CliProgram, HelpAndVersionOnStandardOutput) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"info", "--help"},
                                                {"set", "--help"}, {"adjust", "--help"}, {"ports", "--help"}}) {
    const Ended ended = RunTool(args);
    EXPECT_EQ(ended.code, 0);
    // Help that was asked for is a result, not an error: code 0 and nothing on standard error, for
    // the program and for each command listed.
    EXPECT_EQ(ended.err, "");
    EXPECT_TRUE(Has(ended.out, "Exit codes:")) << args.front();
  }
  const Ended version = RunTool({"--version"});
  EXPECT_EQ(version.code, 0);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the version after it open.
  EXPECT_EQ(version.out.rfind("phone-contrast-cli ", 0), 0u) << version.out;
}

// This machine's own ports: whichever carries a console of /proc/consoles is marked.
TEST(CliProgram, PortsListsAsJsonWithConsolesMarked) {
  const Ended ended = RunTool({"ports", "--json"});
  EXPECT_EQ(ended.code, 0) << ended.err;
  const json result = json::parse(ended.out);
  EXPECT_EQ(result["schemaVersion"], 2);
  ASSERT_TRUE(result["ports"].is_array());
  std::ifstream file("/proc/consoles");
  std::set<std::string> consoles;
  // Takes the first word of each line and drops the rest: a line starting with "tty0" gives
  // "/dev/tty0". If the file cannot be read the set stays empty, and then no port may be marked.
  for (std::string name, rest; file >> name && std::getline(file, rest);) consoles.insert("/dev/" + name);
  // The machine may have no ports at all; the list is then empty and the loop checks nothing.
  for (const auto& port : result["ports"])
    EXPECT_EQ(port["console"], consoles.count(port["device"].get<std::string>()) == 1) << port.dump();
}
