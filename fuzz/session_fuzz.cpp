// SPDX-License-Identifier: GPL-3.0-or-later
// The whole phone session under random events: clicks, slider moves, timer ticks, closes,
// the system ending the program, port calls failing, answers late, cut, lengthened,
// garbled or missing, the phone vanishing. Events come at the top level and inside the
// session's waits, as a window dispatches them. After every step the wire is checked:
// nothing goes to the phone after the exit frame; the exit frame goes out at most once a
// start, and once if the boot ROM's A5 came; no frame is written while another exchange
// waits for its reply; a block written into the phone is the block the phone holds with
// only its contrast byte changed (never one the phone did not prove); a save is reported
// saved only when the phone holds what it wrote; at most one box per exchange in which a
// port call failed; and a close ends the session. The phone restarts, refuses blocks,
// puts noise ahead of its boot answer and answers with longer frames at random, and now
// and then draws every reply byte it does not promise (Unpromised.h). A quarter of the
// inputs play a plan of clicks twice instead, against the plain phone and against one that
// varies what it does not promise, on a clean or an echoing line: both must end the same
// (model, range, block, save result, what the phone holds).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeSerialDriver.h"
#include "FuzzCheck.h"
#include "ScriptedPhone.h"
#include "session/PhoneSession.h"

namespace {

using Bytes = FakeSerialDriver::Bytes;
using vphone::FrameKind;

const Bytes kExit{0x0E, 0x01, 0x0F, 0x04};
const Bytes kProbe{0x55};
const Bytes kPing{0x02, 0x01, 0x03, 0x14};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return size_ == 0; }
  std::uint8_t Next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  int Below(int n) { return n <= 0 ? 0 : Next() % n; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

const char* const kCalls[] = {"Open", "GetLineState", "SetLineState", "SetTimeouts", "Write", "Read"};
const FrameKind kKinds[] = {FrameKind::Ping, FrameKind::PhoneInfo, FrameKind::ReadBlock,
                            FrameKind::WritePrepare, FrameKind::WriteBlock, FrameKind::SetContrast};

// Watches every call of the driver, every byte the program writes and every read.
struct Wire {
  Wire(FakeSerialDriver& d, ScriptedPhone& p) : driver(d), phone(p) {}
  FakeSerialDriver& driver;
  ScriptedPhone& phone;

  // The start under way: from its first probe on.
  bool exitSent = false;
  int exitsThisStart = 0;
  bool bootTaken = false;      // a read of this start's boot answer window brought A5
  bool pingAnswered = false;   // the reads after a ping of this start brought the good answer
  bool stopped = false;        // the session took the phone for gone: nothing more is owed
  Bytes sincePing;             // what the reads brought since the last ping went out
  Bytes blockReply;            // what the block read's own reads brought, as received
  bool bootWindow = false;     // the boot block went out; its answer is being read
  bool portFailed = false;     // a port call of this start failed
  bool awaitingRead = false;   // a frame with an answer went out; its read has not come
  bool endedNow = false;       // the system ended the program: it waits for nothing
  int exchange = 0;            // an open or a write begins the next exchange
  std::set<int> failedExchanges;
  std::size_t callsSeen = 0;
  Bytes lastFrame;

  // The start that ends let the phone go if its service mode had answered a ping, unless
  // the port died on the way or the phone fell silent; never a phone that cannot hear it.
  void EndOfStart() const {
    if (bootTaken && pingAnswered && !portFailed && !stopped) FUZZ_CHECK(exitsThisStart == 1);
    FUZZ_CHECK(exitsThisStart <= 1);
    if (!bootTaken || !pingAnswered) FUZZ_CHECK(exitsThisStart == 0);
  }

  void OnWrite(const Bytes& bytes) {
    Catch();
    if (!blockReply.empty()) OnBlockAnswer(std::exchange(blockReply, {}));
    if (bytes == kProbe && exitsThisStart + (bootTaken ? 1 : 0) > 0) {
      EndOfStart();  // a new start
      exitSent = false;
      exitsThisStart = 0;
      bootTaken = false;
      pingAnswered = false;
      stopped = false;
      portFailed = false;
    }
    if (bytes == kPing) sincePing.clear();
    bootWindow = bytes.size() == 106;
    FUZZ_CHECK(!exitSent);  // nothing after the exit frame
    lastFrame = bytes;
    if (bytes == kExit) {
      exitSent = true;
      ++exitsThisStart;
      FUZZ_CHECK(!awaitingRead || endedNow);
      return;
    }
    FUZZ_CHECK(!awaitingRead);  // never two exchanges interleaved
    if (vphone::ClassifyFrame(bytes) == FrameKind::WriteBlock) {
      // Only the block the phone holds goes back, with its contrast byte changed.
      FUZZ_CHECK(bytes.size() == 19);
      if (std::getenv("FUZZ_VERBOSE")) {
        for (const auto& call : driver.calls) std::fprintf(stderr, "%s\n", call.c_str());
        for (auto b : phone.block) std::fprintf(stderr, "%02X ", b);
        std::fprintf(stderr, " <- the phone's block\n");
      }
      // Bytes 1..9 are those of a block the answers proved as the program received them:
      // one with a right check byte, or two whose ten block bytes agree. A line that
      // changes two answers alike (noise among the leading 00 bytes at the same place)
      // proves a wrong block that way, as a phone without check bytes would; nothing else
      // may.
      const protocol::DisplayBlock rest = Rest(bytes);
      FUZZ_CHECK(std::find(proven.begin(), proven.end(), rest) != proven.end());
      FUZZ_CHECK(vphone::WriteBlockCheckOk(bytes));
    }
    awaitingRead = true;
  }

  // What the phone's answers to block reads said, as the program received them.
  std::vector<protocol::DisplayBlock> proven;  // bytes 1..9 of proven blocks, byte 0 cleared
  std::vector<Bytes> answers;                  // the ten block bytes of every answer
  static protocol::DisplayBlock Rest(const Bytes& writeFrame) {
    protocol::DisplayBlock block{};
    for (int i = 1; i < 10; ++i) block[i] = writeFrame[8 + i];
    return block;
  }
  // The block stands 4 bytes after the first non-zero byte; a type-14 frame there whose
  // check byte, behind the block, is right proves it, and so do two answers whose ten
  // block bytes agree.
  void OnBlockAnswer(const Bytes& answer) {
    std::size_t k = 0;
    while (k < answer.size() && answer[k] == 0) ++k;
    if (answer.size() < k + 14) return;
    const Bytes block(answer.begin() + static_cast<std::ptrdiff_t>(k + 4),
                      answer.begin() + static_cast<std::ptrdiff_t>(k + 14));
    protocol::DisplayBlock rest{};
    for (int i = 1; i < 10; ++i) rest[i] = block[static_cast<std::size_t>(i)];
    const std::size_t end = k + 3 + answer[k + 1];  // as its length byte says
    const bool checked = answer[k] == 0x14 && end > k + 14 && end <= answer.size() &&
                         protocol::XorOf(answer.data() + k + 3, static_cast<int>(end - k - 4)) ==
                             answer[end - 1];
    if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "  block answer: %s%s\n", HexText(answer, " ").c_str(), checked ? " (checked)" : "");
    if (checked || std::find(answers.begin(), answers.end(), block) != answers.end()) proven.push_back(rest);
    answers.push_back(block);
  }

  void OnRead(const Bytes& bytes) {
    if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "  read: %s\n", HexText(bytes, " ").c_str());
    awaitingRead = false;
    if (bootWindow && std::find(bytes.begin(), bytes.end(), 0xA5) != bytes.end()) bootTaken = true;
    // Only an exchange's own reads count (right after its write and the time-outs it puts
    // on for its read), not a later drain.
    auto own = std::find_if(driver.calls.rbegin(), driver.calls.rend(),
                            [](const std::string& call) { return call.rfind("Read", 0) != 0; });
    if (own != driver.calls.rend() && own->rfind("SetTimeouts", 0) == 0 && own + 1 != driver.calls.rend() &&
        (own + 1)->rfind("Write", 0) == 0)
      ++own;
    if (vphone::ClassifyFrame(lastFrame) == FrameKind::ReadBlock && own != driver.calls.rend() &&
        own->rfind("Write 14 08 1C", 0) == 0)
      blockReply.insert(blockReply.end(), bytes.begin(), bytes.end());
    if (lastFrame == kPing && own != driver.calls.rend() && *own == "Write 02 01 03 14") {
      sincePing.insert(sincePing.end(), bytes.begin(), bytes.end());
      const Bytes good{0x02, 0x02, 0x00, 0x14, 0xAA};
      if (std::search(sincePing.begin(), sincePing.end(), good.begin(), good.end()) != sincePing.end())
        pingAnswered = true;
    }
  }

  // Goes over the calls made since the last look.
  void Catch() {
    for (; callsSeen < driver.calls.size(); ++callsSeen) {
      const std::string& call = driver.calls[callsSeen];
      if (call.rfind("Open", 0) == 0 || call.rfind("Write", 0) == 0) ++exchange;
      if (driver.failedCalls.count(callsSeen)) {
        failedExchanges.insert(exchange);
        portFailed = true;
        awaitingRead = false;  // the exchange ended at the failure: no read is owed
      }
    }
  }
};

class FuzzSeat : public session::Seat {
 public:
  FuzzSeat(Input& input, FakeSerialDriver& driver) : input_(input), driver_(driver) {}
  void Attach(session::PhoneSession& session, ScriptedPhone& phone, Wire& wire) {
    session_ = &session;
    phone_ = &phone;
    wire_ = &wire;
  }

  void Render(const session::WindowState& state) override { state_ = state; }
  void Show(const session::Notice& notice) override { Box(notice.text, notice.portFailure.has_value()); }
  void PauseWithEvents(protocol::Clock::time_point deadline) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - protocol::Clock::now()).count();
    driver_.Advance(std::max<long long>(ms, 1));
    Events();
  }
  void DispatchEvents() override { Events(); }

  // One event of the user, the system or the line; false when the input is used up.
  bool Event() {
    if (input_.Empty()) return false;
    auto& s = *session_;
    switch (input_.Below(17)) {
      case 0: s.Start("COM1"); break;
      case 1: s.Cancel(); break;
      case 2: s.ExitServiceMode(); break;
      case 3: s.Reset(); break;
      case 4: s.Save(); break;
      case 5: s.SetContrast(input_.Below(256) - 64); break;
      case 6:
      case 7: s.ContrastTick(); break;
      case 8: if (input_.Below(4) == 0) s.Close(); break;
      case 9:
        if (input_.Below(8) == 0) {
          s.Close();
          wire_->endedNow = true;
          s.EndNow();
        }
        break;
      case 10: {  // port calls fail: a glitch or the device gone
        const char* call = kCalls[input_.Below(6)];
        const int count = input_.Below(4) == 0 ? 1 << 30 : 1 + input_.Below(3);
        driver_.FailCall(call, driver_.CallCount(call) + 1 + input_.Below(4), count);
        break;
      }
      case 11:  // an answer that comes late
        phone_->lateMs[kKinds[input_.Below(6)]] = 20 * input_.Below(80);
        break;
      case 12: Distort(); break;
      case 13: phone_->silent = input_.Below(3) == 0; break;
      case 14: driver_.Advance(input_.Below(256) * 10); break;
      case 15: driver_.Deliver(Bytes{input_.Next(), input_.Next()}, input_.Below(300)); break;
      case 16: Misbehave(); break;
    }
    CheckSave();
    return true;
  }

  // A save reported saved: the phone holds exactly what was written, until the next save
  // (an event inside a save's waits sees the one before it).
  void CheckSave() {
    if (session_->State().saving) return;
    const auto save = session_->Reading().lastSave;
    if (save && save->result == session::SaveResult::Saved) FUZZ_CHECK(phone_->block == save->written);
  }

  int portBoxes = 0;

 private:
  void Events() {
    // The host dispatches what came while the session waited; nested waits go one level
    // deep, as a window's modal loop rarely goes further.
    if (input_.Empty()) {
      // The user has done all they came to do, and closes the window: a start that waits
      // for a phone that never answers must end at that.
      if (!session_->Reading().closeRequested) session_->Close();
      return;
    }
    if (depth_ >= 2) return;
    ++depth_;
    for (int n = input_.Below(3); n > 0; --n) Event();
    --depth_;
  }
  void Box(const std::string& text, bool portFailure) {
    if (std::getenv("FUZZ_VERBOSE")) std::fprintf(stderr, "box: %s (after call %zu)\n", text.c_str(), driver_.calls.size());
    if (portFailure) ++portBoxes;
  }
  // What real phones do now and then: restart on a frame, refuse a block, answer the boot
  // block after noise, answer the block read with a longer frame.
  void Misbehave() {
    switch (input_.Below(4)) {
      case 0: phone_->resetOn = kKinds[input_.Below(6)]; break;
      case 1: phone_->refusesWrite = input_.Below(2) == 0; break;
      case 2: phone_->bootReply = Bytes{input_.Next(), 0xA5}; break;
      case 3: phone_->longBlockAnswer = input_.Below(2) == 0; break;
    }
  }
  void Distort() {
    const FrameKind target = kKinds[input_.Below(6)];
    const int how = input_.Below(5);
    const int at = input_.Below(32);
    const std::uint8_t junk = input_.Next();
    // Noise on a line changes an answer now and then, not the same byte of every one: a
    // block answer is changed once. (A phone that sends the same wrong block every time
    // cannot be told from one whose answers carry no check byte.)
    auto used = std::make_shared<bool>(false);
    phone_->distort = [=](FrameKind kind, Bytes answer) {
      if (kind != target) return answer;
      if (kind == FrameKind::ReadBlock && std::exchange(*used, true)) return answer;
      switch (how) {
        case 0: answer.resize(std::min<std::size_t>(answer.size(), static_cast<std::size_t>(at))); break;
        case 1: answer.insert(answer.begin(), junk); break;
        case 2: if (!answer.empty()) answer[static_cast<std::size_t>(at) % answer.size()] ^= junk | 1; break;
        case 3: answer.insert(answer.end(), {junk, junk, junk}); break;
        case 4: answer.clear(); break;
      }
      return answer;
    };
  }

  Input& input_;
  FakeSerialDriver& driver_;
  session::PhoneSession* session_ = nullptr;
  ScriptedPhone* phone_ = nullptr;
  Wire* wire_ = nullptr;
  session::WindowState state_;
  int depth_ = 0;
};

// A seat that only lets time pass: no event comes inside a wait, so two sessions given
// the same actions take the same steps whatever their phones answer. A start still
// waiting after a minute is cancelled, as the user at the phone would.
class QuietSeat : public session::Seat {
 public:
  explicit QuietSeat(FakeSerialDriver& driver) : driver_(driver) {}
  void Attach(session::PhoneSession& session) { session_ = &session; }
  void ActionBegins() { actionBegan_ = driver_.NowMs(); }
  void Render(const session::WindowState&) override {}
  void Show(const session::Notice&) override {}
  void PauseWithEvents(protocol::Clock::time_point deadline) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - protocol::Clock::now()).count();
    driver_.Advance(std::max<long long>(ms, 1));
    if (session_ && driver_.NowMs() - actionBegan_ > kPatienceMs) session_->Cancel();
  }
  void DispatchEvents() override {}

 private:
  static constexpr long long kPatienceMs = 60000;
  FakeSerialDriver& driver_;
  session::PhoneSession* session_ = nullptr;
  long long actionBegan_ = 0;
};

// What a session found out after each action: the model and its range, the block, the
// save's result. A phone that varies what it does not promise must give the same.
struct Outcome {
  bool serviceMode;
  std::string model;
  bool modelKnown;
  int maximum;
  int position;
  std::optional<protocol::DisplayBlock> block;
  std::optional<session::SaveOutcome> save;
  protocol::DisplayBlock stored;  // what the phone holds
  bool operator==(const Outcome&) const = default;
};

struct Plan {
  int probesBeforeOn, pingsBeforeReady, leadingZeros;
  std::string model;
  protocol::DisplayBlock block;
  std::vector<std::pair<int, int>> actions;  // what, and a contrast value
};

std::vector<Outcome> Play(const Plan& plan, std::optional<std::uint64_t> varySeed, bool echo) {
  FakeSerialDriver driver;
  driver.echo = echo;
  ScriptedPhone phone;
  phone.probesBeforeOn = plan.probesBeforeOn;
  phone.pingsBeforeReady = plan.pingsBeforeReady;
  phone.leadingZeros = plan.leadingZeros;
  phone.model = plan.model;
  phone.block = plan.block;
  phone.varySeed = varySeed;
  Connect(driver, phone);
  QuietSeat seat(driver);
  std::vector<Outcome> outcomes;
  session::PhoneSession s(seat, driver);
  seat.Attach(s);
  for (const auto& [what, value] : plan.actions) {
    seat.ActionBegins();
    switch (what) {
      case 0: s.Start("COM1"); break;
      case 1: s.SetContrast(value); s.ContrastTick(); break;
      case 2: s.Save(); break;
      case 3: s.Reset(); break;
      case 4: s.ExitServiceMode(); break;
    }
    const auto reading = s.Reading();
    const auto& state = s.State();
    outcomes.push_back({reading.serviceModeActive, reading.rawModel, reading.modelKnown, state.sliderMaximum,
                        state.sliderPosition, reading.block, reading.lastSave, phone.block});
  }
  s.Close();
  return outcomes;
}

// The same actions against the plain phone and against one that draws every byte it does
// not promise (on a clean or an echoing line) end the same.
void SameOutcome(Input& input) {
  Plan plan{input.Below(3), input.Below(3), input.Below(4), input.Below(2) ? "S45i" : "C55", {}, {}};
  if (input.Below(3) == 0) plan.model = "Q55";
  for (auto& b : plan.block) b = input.Next();
  const std::uint64_t seed = input.Next() | static_cast<std::uint64_t>(input.Next()) << 8;
  const bool echo = input.Below(2) == 0;
  plan.actions.push_back({0, 0});
  for (int n = 1 + input.Below(8); n > 0 && !input.Empty(); --n)
    plan.actions.push_back({input.Below(5), input.Below(128)});
  const auto plain = Play(plan, std::nullopt, false);
  const auto varied = Play(plan, seed, echo);
  if (std::getenv("FUZZ_VERBOSE") && plain != varied) {
    std::fprintf(stderr, "seed %llu, echo %d: the varying phone ends otherwise\n",
                 static_cast<unsigned long long>(seed), echo);
    for (std::size_t i = 0; i < plain.size(); ++i)
      for (const Outcome* o : {&plain[i], &varied[i]})
        std::fprintf(stderr, "action %zu %s: service %d, model \"%s\" known %d, 0..%d at %d, block %s, save %s\n",
                     i + 1, o == &plain[i] ? "plain " : "varied", o->serviceMode, o->model.c_str(),
                     o->modelKnown, o->maximum, o->position, o->block ? "proven" : "none",
                     o->save ? session::SaveResultName(o->save->result) : "none");
  }
  FUZZ_CHECK(plain == varied);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  if (input.Below(4) == 0) {
    SameOutcome(input);
    return 0;
  }
  FakeSerialDriver driver;
  ScriptedPhone phone;
  if (input.Below(2) == 0) phone.varySeed = input.Next();
  phone.probesBeforeOn = input.Below(4);
  phone.pingsBeforeReady = input.Below(4);
  phone.answersBootBlock = input.Below(8) != 0;
  phone.model = input.Below(2) ? "S45i" : "C55";
  phone.leadingZeros = input.Below(4);
  for (auto& b : phone.block) b = input.Next();
  Wire wire(driver, phone);
  Connect(driver, phone);
  // Every byte the program writes is checked before the phone takes it.
  auto answer = driver.peer;
  driver.peer = [&, answer](const Bytes& written) {
    wire.OnWrite(written);
    Bytes reply = answer(written);
    return reply;
  };
  // The block the phone holds at the start counts as proven: the fuzzer's phone may be
  // told nothing that changes it before the first read.
  {
    protocol::DisplayBlock rest = phone.block;
    rest[0] = 0;
    wire.proven.push_back(rest);
  }
  driver.onRead = [&](const Bytes& bytes) { wire.OnRead(bytes); };

  FuzzSeat seat(input, driver);
  {
    session::PhoneSession session(seat, driver);
    seat.Attach(session, phone, wire);
    while (!session.Reading().closed && seat.Event()) {
      wire.Catch();
      wire.stopped = wire.stopped || session.Reading().phoneStopped;
    }

    bool done = false;
    session.Close([&] { done = true; });
    wire.Catch();
    if (std::getenv("FUZZ_VERBOSE")) {  // what the program did, to read a finding by
      for (std::size_t i = 0; i < driver.calls.size(); ++i)
        std::fprintf(stderr, "%zu %s%s\n", i + 1, driver.calls[i].c_str(),
                     driver.failedCalls.count(i) ? "  FAILED" : "");
    }
    FUZZ_CHECK(done);  // the close ends the session
    FUZZ_CHECK(session.Reading().closed);
    FUZZ_CHECK(!driver.DeviceOpen());
    FUZZ_CHECK(!session.Reading().exitOwed);
    wire.EndOfStart();
    // Nothing reaches the phone after the close, whatever the window still forwards.
    const std::size_t writes = driver.writes.size();
    const int opens = driver.CallCount("Open");
    session.Start("COM1");
    session.SetContrast(3);
    session.ContrastTick();
    session.Save();
    session.Reset();
    FUZZ_CHECK(driver.writes.size() == writes);
    FUZZ_CHECK(driver.CallCount("Open") == opens);
  }
  wire.Catch();
  // At most one of the port's boxes per exchange in which a call failed.
  FUZZ_CHECK(seat.portBoxes <= static_cast<int>(wire.failedExchanges.size()));
  return 0;
}
