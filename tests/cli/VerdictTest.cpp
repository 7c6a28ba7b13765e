// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/ExitCodes.h"
#include "cli/PortChoice.h"
#include "cli/PortDetails.h"
#include "cli/Verdict.h"

using namespace cli;
using session::StartOutcome;

namespace {

using serial::FailedCall;
using serial::FailureKind;

// Checks how the tool decides what to say and which exit code to return, and how it picks a serial
// port. Small builders make port failures as the session would report them; a table of run facts
// is then filled block by block and judged in one loop at the end. The table also fixes which
// cause wins when several apply, such as an interrupt over a failed port. The remaining tests
// cover choosing between a given and a detected port, and recognising the system console.
SessionMessage PortMessage(FailedCall call, std::string text, std::string osReason, FailureKind kind,
                           int code, std::string holders = {}) {
  return {text, serial::PortFailure{call, text, "", std::move(osReason), kind, code, std::move(holders)}};
}
// Stands for a port that another program has open but cannot be named: the holders stay empty, so
// the advice can only be general.
SessionMessage OpenFailure() {
  return PortMessage(FailedCall::Open, "Error opening the port: /dev/ttyUSB0. Port already in use?",
                     "open /dev/ttyUSB0: Device or resource busy (errno 16)", FailureKind::Busy, 16);
}
SessionMessage WriteFailure() {
  return PortMessage(FailedCall::Write, "Error sending commands to COM Port",
                     "write: Input/output error (errno 5)", FailureKind::Gone, 5);
}
// A hang-up is noticed without an error number from the system, hence code 0; the kind alone says
// that the device is gone.
SessionMessage ReadFailure() {
  return PortMessage(FailedCall::Read, "can't read from COM Port", "read: the device hung up", FailureKind::Gone, 0);
}

}  // namespace

TEST(Judge, EachWayARunEndsHasItsCodeAndOneLine) {
  const auto facts = [](StartOutcome start) {
    RunFacts f;
    f.port = "/dev/ttyUSB0";
    f.start = start;
    return f;
  };
  struct Case {
    const char* what;
    RunFacts facts;
    int code;
    std::vector<const char*> says;
  };
  std::vector<Case> cases;
  cases.push_back({"ready, nothing needed", facts(StartOutcome::Ready), kSuccess, {}});
  {
    auto f = facts(StartOutcome::Ready);
    f.blockNeeded = true;
    f.blockReadWhole = true;
    cases.push_back({"ready, block whole", f, kSuccess, {}});
    f.blockReadWhole = false;
    cases.push_back({"ready, block short", f, kBlockNotRead, {"display settings not read whole"}});
  }
  {
    // The advice follows the cause; the name is blamed only where it is the likely fault.
    auto f = facts(StartOutcome::OpenFailed);
    f.firstPortFailure = OpenFailure();
    cases.push_back({"open failed, busy", f, kPortError,
                     {"cannot open the port /dev/ttyUSB0", "Device or resource busy", "close any other program"}});
    // The advice comes from the kind alone: the OS's words differ between systems.
    const auto open = [&](const char* osReason, FailureKind kind, int code, std::string holders = {}) {
      f.firstPortFailure = PortMessage(FailedCall::Open, "Error opening the port: /dev/ttyUSB0. Port already in use?",
                                       osReason, kind, code, std::move(holders));
      return f;
    };
    cases.push_back({"open failed, locked by a program found",
                     open("flock /dev/ttyUSB0: Resource temporarily unavailable (errno 11)", FailureKind::Busy, 11,
                          "minicom (process 1234)"),
                     kPortError,
                     {"cannot open the port /dev/ttyUSB0: it is held by minicom (process 1234); close that program"}});
    cases.push_back({"open failed, no such device",
                     open("open /dev/ttyUSB0: No such file or directory (errno 2)", FailureKind::NotFound, 2),
                     kPortError, {"no such device", "phone-contrast-cli ports"}});
    cases.push_back({"open failed, no such device on Windows",
                     open("CreateFileW failed, error 2: The system cannot find the file specified.",
                          FailureKind::NotFound, 2),
                     kPortError, {"error 2", "no such device", "phone-contrast-cli ports"}});
    cases.push_back({"open failed, held on Windows",
                     open("CreateFileW failed, error 5: Access is denied.", FailureKind::Busy, 5), kPortError,
                     {"error 5", "close any other program"}});
    cases.push_back({"open failed, no permission",
                     open("open /dev/ttyUSB0: Permission denied (errno 13)", FailureKind::AccessDenied, 13),
                     kPortError, {"Permission denied", "dialout"}});
    cases.push_back({"open failed, no serial device",
                     open("open /dev/ttyUSB0: Inappropriate ioctl for device (errno 25)", FailureKind::NotSerial, 25),
                     kPortError, {"it is a device, but not a serial port", "phone-contrast-cli ports"}});
    cases.push_back({"open failed, no serial device on Windows",
                     open("not a serial device: \\\\.\\COM3 (GetCommState failed, error 1: Incorrect function.)",
                          FailureKind::NotSerial, 1),
                     kPortError, {"it is a device, but not a serial port"}});
    f.notADevice = "a folder";
    cases.push_back({"open failed, a folder", f, kPortError, {"it is a folder, not a serial port", "ports"}});
  }
  {
    auto f = facts(StartOutcome::PortFailed);
    f.firstPortFailure = WriteFailure();
    cases.push_back({"port failed while probing", f, kPortError,
                     {"the port /dev/ttyUSB0 failed: Error sending commands to COM Port",
                      "Input/output error", "cable"}});
  }
  {
    // In service mode: the read failed, then the exit frame's write; the first is told.
    auto f = facts(StartOutcome::Ready);
    f.firstPortFailure = ReadFailure();
    f.blockNeeded = true;
    f.blockReadWhole = false;
    cases.push_back({"port failed in service mode", f, kPortError, {"can't read from COM Port"}});
  }
  {
    auto f = facts(StartOutcome::Cancelled);
    f.waitSeconds = 2.5;
    f.waitRanOut = true;
    cases.push_back({"wait ran out", f, kNoAnswer, {"did not answer within 2.5 s", "switch the phone on"}});
  }
  {
    auto f = facts(StartOutcome::Ready);
    f.waitSeconds = 2;
    f.waitRanOut = true;  // the phone answered the ping right after the cancel
    cases.push_back({"ready although the wait ran out", f, kSuccess, {}});
  }
  cases.push_back({"boot refused", facts(StartOutcome::BootRefused), kBootRefused,
                   {"error starting servicemode", "battery"}});
  {
    auto f = facts(StartOutcome::Cancelled);
    f.waitSeconds = 3;
    f.waitRanOut = true;
    f.waitRanOutAfterBoot = true;
    cases.push_back({"wait ran out after the boot block", f, kNoAnswer,
                     {"took the boot block", "within 3 s", "switch the phone off"}});
    f.mayComeUp = true;
    cases.push_back({"wait ran out, the phone not let go", f, kNoAnswer,
                     {"within 3 s", "may still come up in service mode"}});
    f.interrupt = Interrupt{15, "SIGTERM"};
    cases.push_back({"interrupted, the phone not let go", f, 143,
                     {"interrupted by SIGTERM", "may still come up in service mode", "switch the phone off"}});
  }
  for (const StartOutcome start : {StartOutcome::Ready, StartOutcome::PhoneStopped}) {
    auto f = facts(start);
    f.phoneStopped = true;
    f.blockNeeded = true;
    cases.push_back({"the phone went silent", f, 10, {"stopped answering", "switch the phone off"}});
  }
  for (const auto& [signal, name, code] :
       {std::tuple{2, "SIGINT", 130}, std::tuple{15, "SIGTERM", 143}, std::tuple{1, "SIGHUP", 129}}) {
    auto f = facts(StartOutcome::Closed);
    f.interrupt = Interrupt{signal, name};
    cases.push_back({name, f, code, {"interrupted by", name}});
  }
  {
    // set --save: whether the phone now stores the value decides the code and the words.
    auto f = facts(StartOutcome::Ready);
    f.interrupt = Interrupt{2, "SIGINT"};
    f.saveAsked = true;
    cases.push_back({"interrupted before the save", f, 130, {"before the value was saved", "nothing was written"}});
    const protocol::DisplayBlock block{0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The block went out and the read-back shows other settings: not "nothing written".
    const protocol::DisplayBlock other{0x11, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.save = session::SaveOutcome{session::SaveResult::NotSaved, session::SaveReason::HoldsOther,
                                  {0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9}, other, {}};
    cases.push_back({"interrupted after a save read back otherwise", f, 130,
                     {"after the block went out", "other display settings", "0x11"}});
    f.save = session::SaveOutcome{session::SaveResult::Saved, session::SaveReason::None, block, block, {}};
    cases.push_back({"interrupted during a save that went through", f, kSavedThenInterrupted,
                     {"interrupted by SIGINT after the value was saved", "stores it"}});
    f.save = session::SaveOutcome{session::SaveResult::Unconfirmed, session::SaveReason::NotReadBack,
                                  block, std::nullopt, {}};
    cases.push_back({"interrupted between the block and its read-back", f, 130,
                     {"before it was read back", "may hold either", "info"}});
  }
  {
    // How a save ended decides the code; a block that may be in the phone comes before
    // the port that failed on the way.
    const protocol::DisplayBlock block{0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const protocol::DisplayBlock old{0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    using session::SaveReason;
    using session::SaveResult;
    const struct {
      const char* what;
      SaveResult result;
      SaveReason reason;
      std::optional<protocol::DisplayBlock> holds;
      bool portFailed;
      int code;
      std::vector<const char*> says;
    } saves[] = {
        {"saved", SaveResult::Saved, SaveReason::None, block, false, kSuccess, {}},
        {"refused", SaveResult::NotSaved, SaveReason::KeptOld, old, false, kNotSaved,
         {"not saved", "refused", "0x2C"}},
        {"holds other", SaveResult::NotSaved, SaveReason::HoldsOther, block, false, kNotSaved,
         {"not saved", "other display settings"}},
        {"no answer to the request", SaveResult::NotSaved, SaveReason::NoPrepareAnswer,
         std::nullopt, false, kNotSaved, {"did not answer the write request"}},
        {"unconfirmed, the port gone", SaveResult::Unconfirmed, SaveReason::NotReadBack,
         std::nullopt, true, kSaveUnconfirmed,
         {"unconfirmed", "the port /dev/ttyUSB0 failed", "the device hung up", "phone-contrast-cli info"}},
        {"no copy kept", SaveResult::NotSaved, SaveReason::CopyNotKept, std::nullopt, false,
         kNotSaved, {"no copy", "writable"}},
    };
    for (const auto& s : saves) {
      auto f = facts(StartOutcome::Ready);
      f.saveAsked = true;
      f.blockNeeded = true;
      f.blockReadWhole = true;
      f.save = session::SaveOutcome{s.result, s.reason, block, s.holds, {}};
      if (s.portFailed) f.firstPortFailure = ReadFailure();
      cases.push_back({s.what, f, s.code, s.says});
    }
  }
  {
    // The user wants out: an interrupt outweighs the port failure that came with it.
    auto f = facts(StartOutcome::Ready);
    f.interrupt = Interrupt{2, "Ctrl-C"};
    f.firstPortFailure = WriteFailure();
    cases.push_back({"interrupt and port failure", f, 130, {"interrupted by Ctrl-C"}});
  }
  {
    // A failed port, not the block it cut short, is what to tell.
    auto f = facts(StartOutcome::PortFailed);
    f.firstPortFailure = ReadFailure();
    f.blockNeeded = true;
    cases.push_back({"port failure outweighs the block", f, kPortError, {"can't read"}});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict verdict = Judge(c.facts);
    EXPECT_EQ(verdict.exitCode, c.code);
    if (c.code == kSuccess) {
      EXPECT_EQ(verdict.line, "");
    }
    EXPECT_EQ(verdict.line.find('\n'), std::string::npos);
    for (const char* part : c.says) EXPECT_NE(verdict.line.find(part), std::string::npos) << verdict.line;
    const std::string what = c.what;
    if (what.find("busy") != std::string::npos || what.find("locked") != std::string::npos) {
      EXPECT_EQ(verdict.line.find("ports"), std::string::npos) << "the name is right: " << verdict.line;
    }
  }
}

TEST(ChoosePort, GivenOrTheOnlyOneDetectedThatIsNoConsole) {
  const std::vector<std::string> consoles{"/dev/ttyS0", "/dev/tty0"};
  // A given port is taken without a look at the detected ones, even if it is a console. Without
  // one, consoles are set aside first and exactly one port must remain: ttyS0 beside ttyUSB0
  // leaves the adapter, but ttyS1 beside ttyUSB0 leaves two and is refused. A detected entry is
  // returned whole, with its description.
  const struct {
    const char* what;
    std::optional<std::string> given;
    std::vector<std::string> detected;
    std::optional<std::string> port;
    std::vector<const char*> says;
  } cases[] = {
      {"given", "COM5", {}, "COM5", {}},
      {"given beats detected", "/dev/ttyS1", {"/dev/ttyUSB0: FT232R"}, "/dev/ttyS1", {}},
      {"a console given is taken", "/dev/ttyS0", {}, "/dev/ttyS0", {}},
      {"one detected", std::nullopt, {"/dev/ttyUSB0: FT232R USB UART"}, "/dev/ttyUSB0: FT232R USB UART", {}},
      {"none", std::nullopt, {}, std::nullopt, {"no serial port found", "--port"}},
      {"two", std::nullopt, {"/dev/ttyS1: 16550A", "/dev/ttyUSB0: FT232R"}, std::nullopt,
       {"2 serial ports found", "/dev/ttyS1: 16550A, /dev/ttyUSB0: FT232R", "--port"}},
      {"the console beside an adapter", std::nullopt, {"/dev/ttyS0: 16550A", "/dev/ttyUSB0: FT232R"},
       "/dev/ttyUSB0: FT232R", {}},
      {"only the console", std::nullopt, {"/dev/ttyS0: 16550A"}, std::nullopt,
       {"the only serial port found is the system's console (/dev/ttyS0: 16550A)", "--port"}},
      {"the console as COM1", std::nullopt, {"COM1", "/dev/ttyACM0: modem"}, "/dev/ttyACM0: modem", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto choice = ChoosePort(c.given, c.detected, consoles);
    EXPECT_EQ(choice.port, c.port);
    // A row expects words only where it expects no port, so a problem must be reported in just
    // those rows.
    EXPECT_EQ(choice.problem.empty(), c.says.empty()) << choice.problem;
    for (const char* part : c.says) EXPECT_NE(choice.problem.find(part), std::string::npos) << choice.problem;
  }
}

TEST(ConsoleDevices, AsProcConsolesListsThem) {
  // The first word of each line is the device, and "/dev/" is put in front of it. Flags and
  // numbers after it are ignored, and the blank line gives no entry.
  EXPECT_EQ(ConsoleDevices("ttyS0                -W- (EC  p a)    4:64\n"
                           "tty0                 -WU (E  p  )    4:7\n"
                           "\n"),
            (std::vector<std::string>{"/dev/ttyS0", "/dev/tty0"}));
  EXPECT_TRUE(ConsoleDevices("").empty());
  // The list holds bare device names, so the description behind the colon must not get in the way.
  EXPECT_TRUE(IsConsolePort("/dev/ttyS0: 16550A", {"/dev/ttyS0"}));
  // COM1 counts as the console in small letters too, although the list itself names only ttyS0.
  EXPECT_TRUE(IsConsolePort("com1", {"/dev/ttyS0"}));
  // The whole name has to match: ttyS01 merely begins with ttyS0 and is another port.
  EXPECT_FALSE(IsConsolePort("/dev/ttyS01", {"/dev/ttyS0"}));
  EXPECT_FALSE(IsConsolePort("/dev/ttyUSB0", {"/dev/ttyS0"}));
}
