// SPDX-License-Identifier: GPL-3.0-or-later
// Every platform call failing at each point of a whole session, once (a glitch) or from
// then on (the device is gone): the program never crashes or hangs, shows the port's own
// messages, never holds the port while idle, and never writes a block into the phone
// that it did not read whole.
#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "ServiceModeFixture.h"
#include "qt/Startup.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kCalls[] = {"Open",        "GetLineState", "SetLineState",
                              "SetTimeouts", "Write",        "Read"};
// The steps of a session, in order. "restart" is a second whole start after "exit";
// "close" closes the window while that second start is in service mode.
const char* const kMoments[] = {"open",       "probe",      "boot block", "readiness",
                                "identification", "block read", "live sends", "reset",
                                "save",       "exit",       "restart",    "close"};

const std::string kOpenError = "Error opening the port: COM1. Port already in use?";
const std::string kNotRead = "display settings not read, nothing written";
const std::string kBootError = "error starting servicemode";

// What the port shows when the platform call fails; SetLineState's refusal shows nothing.
std::string MessageOf(const std::string& call) {
  if (call == "Open") return kOpenError;
  if (call == "GetLineState") return "Error reading DCB";
  if (call == "SetTimeouts") return "Error setting COM timeouts";
  if (call == "Write") return "Error sending commands to COM Port";
  if (call == "Read") return "can't read from COM Port";
  return {};
}

bool IsPortMessage(const std::string& text) {
  for (const char* call : kCalls)
    if (!MessageOf(call).empty() && MessageOf(call) == text) return true;
  return false;
}

// Where a call of the start belongs, from the status line the start shows meanwhile.
std::string MomentOfStatus(const std::string& status) {
  if (status.empty()) return "open";
  if (status == "waiting for power on...") return "probe";
  if (status == "phone powered on, loading boot...") return "boot block";
  if (status == "boot loaded, reseting phone and wait for boot...") return "readiness";
  if (status == "Servicemode ready (geting mobile)") return "identification";
  return "block read";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

struct Call {
  std::string name;
  std::string moment;
  bool fails;
};

struct Fault {
  std::string call;
  int occurrence;  // of that call over the session, 1-based
  std::string moment;
  bool once;
};

// A start still running after this many waits is cancelled as a user would.
constexpr int kPatience = 400;
// More calls than a whole session makes many times over: a loop that never waits.
constexpr int kMaxCalls = 20000;

class FaultInjectionTest : public ServiceModeTest {
 protected:
  void SetUp() override {
    ServiceModeTest::SetUp();
    settingsPath_ = SettingsPath();
    log_.clear();
    counts_.clear();
    driver.onCall = [this](const std::string& name) { OnCall(name); };
  }

  // Start, live sends, reset, save, exit, a second start, and closing the window. Checks
  // after each step that an idle window holds no port, and that a save writes a block
  // only when one was read whole.
  void RunSession();

  // The calls of the session so far, each with its moment and whether it failed.
  std::vector<Call> log_;
  std::optional<Fault> fault_;
  // The port's boxes shown by each step of the session, and its exchanges in which a call
  // failed.
  std::vector<std::size_t> boxesPerStep;
  std::vector<std::size_t> failedExchangesPerStep;
  bool neededCancel = false;
  int blockWrites = 0;   // write-block frames the save tried to send
  int startsServed = 0;  // starts that reached service mode

  // Whether a write-block frame reached the phone.
  bool BlockStored() const {
    return std::any_of(driver.writes.begin(), driver.writes.end(), [](const auto& bytes) {
      return HexText(bytes, " ").rfind("14 10 04 12", 0) == 0;
    });
  }

 private:
  void OnCall(const std::string& name);
  void Step(const std::string& moment, const std::function<void()>& action);
  void RunStart(const std::string& moment);
  void WatchStart();
  void ExpectIdle(const std::string& after);
  // Whether a block read since the last open came back whole.
  bool BlockReadWhole() const;
  int WritesOf(const std::string& prefix, std::size_t from) const;

  std::string settingsPath_;
  std::string moment_;
  std::map<std::string, int> counts_;
  bool starting_ = false;
  int waitsInStart_ = 0;
  std::optional<std::size_t> cancelledAt_;

 protected:
  int exchange_ = 0;  // an open or a write begins the next exchange with the phone
  std::set<int> failedExchanges_;
};

void FaultInjectionTest::OnCall(const std::string& name) {
  const int n = ++counts_[name];
  const bool fails = fault_ && fault_->call == name && n >= fault_->occurrence &&
                     (!fault_->once || n == fault_->occurrence);
  log_.push_back({name, moment_.empty() ? MomentOfStatus(Status()) : moment_, fails});
  if (name == "Open" || name == "Write") ++exchange_;
  if (fails) failedExchanges_.insert(exchange_);
  if (log_.size() == kMaxCalls) {
    ADD_FAILURE() << "the session made " << kMaxCalls << " calls: a loop that never ends";
    Session().Cancel();
  }
  // A loop that does not even look at the cancel: break out of it, to the click's handler
  // (not from a close, which runs in a destructor).
  if (log_.size() >= 2 * kMaxCalls && name != "Close")
    throw std::runtime_error("a loop that never ends");
}

int FaultInjectionTest::WritesOf(const std::string& prefix, std::size_t from) const {
  int count = 0;
  for (std::size_t i = from; i < driver.calls.size(); ++i)
    if (StartsWith(driver.calls[i], "Write " + prefix)) ++count;
  return count;
}

bool FaultInjectionTest::BlockReadWhole() const {
  // driver.calls and log_ run in step: one line per call, in order.
  bool whole = false;
  bool awaitingReply = false;
  for (std::size_t i = 0; i < log_.size(); ++i) {
    if (log_[i].name == "Open") whole = false;
    if (driver.calls[i] == std::string("Write ") + kReadBlock) awaitingReply = !log_[i].fails;
    if (log_[i].name == "Read" && awaitingReply) {
      // The scripted phone answers a block read it got whole, at once.
      whole = whole || !log_[i].fails;
      awaitingReply = false;
    }
  }
  return whole;
}

void FaultInjectionTest::Step(const std::string& moment, const std::function<void()>& action) {
  moment_ = moment;
  const std::size_t before = boxes.boxes.size();
  const std::size_t failedBefore = failedExchanges_.size();
  action();
  const auto texts = boxes.Texts();
  boxesPerStep.push_back(static_cast<std::size_t>(
      std::count_if(texts.begin() + static_cast<long>(before), texts.end(), IsPortMessage)));
  failedExchangesPerStep.push_back(failedExchanges_.size() - failedBefore);
}

void FaultInjectionTest::WatchStart() {
  DuringWait(1, [this] {
    if (!starting_) return;
    if (++waitsInStart_ < kPatience) return WatchStart();
    ASSERT_FALSE(form->cmdStop->isHidden()) << "a start that runs on shows \"cancel\"";
    cancelledAt_ = driver.calls.size();
    neededCancel = true;
    form->cmdStop->click();
  });
}

void FaultInjectionTest::RunStart(const std::string& moment) {
  Step(moment, [&] {
    starting_ = true;
    waitsInStart_ = 0;
    cancelledAt_.reset();
    WatchStart();
    Start();
    starting_ = false;
    if (cancelledAt_) {
      // A cancel ends the start after at most one more probe cycle or one more poll.
      EXPECT_LE(WritesOf(kProbe, *cancelledAt_) + WritesOf(kPing, *cancelledAt_), 1);
    }
    // A boot ROM that did not take the boot block leaves "cancel" up: the user presses it.
    if (!Session().Reading().serviceModeActive && !form->cmdStop->isHidden()) {
      EXPECT_FALSE(driver.DeviceOpen()) << "a failed boot does not hold the port";
      form->cmdStop->click();
    }
  });
  if (Session().Reading().serviceModeActive) ++startsServed;
  if (!Session().Reading().serviceModeActive) ExpectIdle("a start that ended early");
}

void FaultInjectionTest::ExpectIdle(const std::string& after) {
  EXPECT_FALSE(driver.DeviceOpen()) << after;
  EXPECT_FALSE(Session().Reading().serviceModeActive) << after;
  EXPECT_TRUE(form->StartBootReachable()) << after;
  EXPECT_EQ(Status(), "") << after;
  EXPECT_FALSE(form->selContrast->isEnabled()) << after;
  EXPECT_FALSE(form->SetContrastTimer->isActive()) << after;
}

void FaultInjectionTest::RunSession() {
  RunStart("");  // the moments of the start follow its status line
  if (Session().Reading().serviceModeActive) {
    Step("live sends", [&] { Tick(); });  // the stored contrast
    Step("live sends", [&] {
      form->selContrast->setValue(form->selContrast->value() == 0 ? 1 : 0);
      Tick();
    });
    Step("reset", [&] { form->cmdReset->click(); });
    Step("save", [&] {
      form->selContrast->setValue(form->selContrast->value() == 5 ? 6 : 5);
      const bool whole = BlockReadWhole();
      const std::size_t mark = driver.calls.size();
      const std::size_t boxesBefore = boxes.boxes.size();
      form->cmdSave->click();
      const int writes = WritesOf("14 10 04 12", mark);
      blockWrites += writes;
      bool prepareFailed = false;
      for (std::size_t i = mark; i < log_.size(); ++i) {
        if (StartsWith(driver.calls[i], "Write 14 10 04 12")) break;
        prepareFailed = prepareFailed || log_[i].fails;
      }
      // A block goes back into the phone exactly when one was read whole, and only to a
      // phone that the prepare frame reached.
      EXPECT_EQ(writes, whole && !prepareFailed ? 1 : 0);
      const auto texts = boxes.Texts();
      const bool told = std::find(texts.begin() + static_cast<long>(boxesBefore), texts.end(),
                                  kNotRead) != texts.end();
      EXPECT_EQ(told, !whole);
    });
    Step("exit", [&] { form->cmdExitServicemode->click(); });
    ExpectIdle("exit");
    EXPECT_TRUE(form->cmdExitServicemode->isHidden());
  }
  // The user switches the phone off and on again, and starts once more.
  const protocol::DisplayBlock stored = phone.block;
  phone = ScriptedPhone{};
  phone.block = stored;
  phone.probesBeforeOn = 0;
  phone.pingsBeforeReady = 0;
  RunStart("restart");
  Step("close", [&] { form->close(); });
  EXPECT_FALSE(driver.DeviceOpen()) << "close";
  EXPECT_FALSE(Session().Reading().serviceModeActive) << "close";
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(settingsPath_)))
      << "the settings are written at close whatever the port did";
}

std::string Describe(const Fault& f) {
  std::ostringstream text;
  text << f.call << " #" << f.occurrence << " (" << f.moment << "), "
       << (f.once ? "once" : "from then on");
  return text.str();
}

TEST_F(FaultInjectionTest, EveryCallFailingAtEachMomentOfASession) {
  // A good session tells which occurrence of each call falls into which moment.
  RunSession();
  ASSERT_TRUE(boxes.boxes.empty()) << boxes.Texts().front();
  ASSERT_EQ(blockWrites, 1);
  ASSERT_EQ(startsServed, 2);
  ASSERT_FALSE(neededCancel);
  const std::vector<Call> good = log_;

  std::vector<Fault> faults;
  for (const char* moment : kMoments) {
    bool seen = false;
    for (const char* call : kCalls) {
      int occurrence = 0;
      for (const Call& c : good) {
        if (c.name != call) continue;
        ++occurrence;
        if (c.moment != moment) continue;
        faults.push_back({call, occurrence, moment, true});
        faults.push_back({call, occurrence, moment, false});
        seen = true;
        break;
      }
    }
    EXPECT_TRUE(seen) << "the session has no call at the moment " << moment;
  }

  std::cout << std::left << std::setw(42) << "fault" << std::setw(8) << "boxes"
            << std::setw(8) << "served" << std::setw(14) << "block stored"
            << "first message\n";
  for (const Fault& fault : faults) {
    Reset();
    fault_ = fault;
    driver.FailCall(fault.call, fault.occurrence, fault.once ? 1 : 1 << 30);
    boxesPerStep.clear();
    failedExchangesPerStep.clear();
    exchange_ = 0;
    failedExchanges_.clear();
    neededCancel = false;
    blockWrites = 0;
    startsServed = 0;
    SCOPED_TRACE(Describe(fault));
    RunSession();

    const auto texts = boxes.Texts();
    Lines portMessages;
    for (const auto& text : texts) {
      EXPECT_TRUE(IsPortMessage(text) || text == kBootError || text == kNotRead) << text;
      if (IsPortMessage(text)) portMessages.push_back(text);
    }
    const std::string expected = MessageOf(fault.call);
    if (fault.moment == "close") {
      // A closing program shows no new box: nobody may be there to answer it.
      EXPECT_TRUE(portMessages.empty()) << "a box while closing";
    } else if (expected.empty()) {
      EXPECT_TRUE(portMessages.empty()) << "a refused line setting is not reported";
    } else if (fault.once) {
      EXPECT_EQ(portMessages, Lines{expected});
    } else {
      ASSERT_FALSE(portMessages.empty());
      EXPECT_EQ(portMessages.front(), expected);
    }
    for (const auto& box : boxes.boxes) {
      if (box.text != kOpenError) continue;
      EXPECT_EQ(box.kind, session::NoticeKind::PortError);
      EXPECT_EQ(box.caption, "COM Port Error");
    }
    // A failing port is reported, not repeated: at most one of its boxes per exchange in
    // which a call failed.
    for (std::size_t step = 0; step < boxesPerStep.size(); ++step)
      EXPECT_LE(boxesPerStep[step], failedExchangesPerStep[step]) << "step " << step;
    EXPECT_FALSE(neededCancel) << "the start ends by itself";

    std::cout << std::setw(42) << Describe(fault) << std::setw(8) << texts.size()
              << std::setw(8) << startsServed << std::setw(14)
              << (BlockStored() ? "yes" : "no") << (texts.empty() ? "-" : texts.front()) << "\n";
  }
}

}  // namespace

namespace {

// Faults that leave the start waiting for a phone that does not answer (a refused line
// setting is not even reported): the user's cancel still ends it within one more probe
// cycle or one more poll, and the port is let go.
TEST_F(FaultInjectionTest, ACancelEndsAStartThatAFaultLeftWaiting) {
  struct Case {
    const char* what;
    const char* call;
    int occurrence;
    bool phoneSilent;      // from the start: it never answers the probe
    const char* status;    // the wait in which the user cancels
    const char* loopFrame;
    Lines messages;
    int loopWritesAfter = 1;  // once the boot ROM took the block, two pings let it go
  };
  const Case cases[] = {
      {"line refused, probing", "SetLineState", 1, true, "waiting for power on...", kProbe, {}},
      {"time-outs refused, probing", "SetTimeouts", 1, true, "waiting for power on...", kProbe,
       {"Error setting COM timeouts"}},
      {"line refused after the boot, waiting for ready", "SetLineState", 2, false,
       "boot loaded, reseting phone and wait for boot...", kPing,
       {"the phone did not answer in time to be let go: it may still come up in service mode. "
        "Switch the phone off"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    driver.FailCall(c.call, c.occurrence, 1 << 30);
    phone.silent = c.phoneSilent;
    phone.pingsBeforeReady = 1 << 30;
    std::size_t mark = 0;
    DuringWaitWithStatus(c.status, [&] {
      DuringWait(5, [&] {
        mark = driver.calls.size();
        form->cmdStop->click();
      });
    });
    Start();
    ASSERT_GT(mark, 0u) << "the start never waited there";
    int loopWrites = 0;
    for (std::size_t i = mark; i < driver.calls.size(); ++i)
      if (driver.calls[i] == std::string("Write ") + c.loopFrame) ++loopWrites;
    EXPECT_LE(loopWrites, c.loopWritesAfter);
    EXPECT_EQ(boxes.Texts(), c.messages);
    EXPECT_FALSE(driver.DeviceOpen());
    EXPECT_TRUE(form->StartBootReachable());
    EXPECT_EQ(Status(), "");
  }
}

// A port that refuses time-outs from the boot on: the start goes on past the first refusal
// and ends by itself at the next one, when the first unanswered ping is drained.
TEST_F(FaultInjectionTest, TimeoutsRefusedAfterTheBootEndTheStartAtTheNextDrain) {
  driver.FailCall("SetTimeouts", 2, 1 << 30);
  phone.pingsBeforeReady = 1 << 30;
  Start();
  EXPECT_EQ(boxes.Texts(), (Lines{"Error setting COM timeouts", "Error setting COM timeouts"}));
  EXPECT_EQ(Session().Reading().start, session::StartOutcome::PortFailed);
  EXPECT_FALSE(driver.DeviceOpen());
  EXPECT_TRUE(form->StartBootReachable());
  EXPECT_EQ(Status(), "");
}

}  // namespace
