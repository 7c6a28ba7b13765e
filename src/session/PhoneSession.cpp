// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/PhoneSession.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protocol/BootHandshake.h"
#include "protocol/DisplayBlockReply.h"
#include "protocol/Exchange.h"
#include "protocol/Replies.h"
#include "session/ServiceSettings.h"

namespace session {

using namespace protocol;

namespace {
// Behind the status line's ready text while no block is proven: a save would be refused.
constexpr const char* kNotReadSuffix = ", display settings not read: press reset";
}  // namespace

PhoneSession::PhoneSession(Seat& seat) : PhoneSession(seat, serial::PlatformDriver()) {}

PhoneSession::PhoneSession(Seat& seat, serial::SerialDriver& driver)
    : seat_(seat), port_(driver) {}

PhoneSession::~PhoneSession() {
  detached_ = true;
  if (!closed_) SendExitFrame();
  port_.Close();
}

// ---------------------------------------------------------------------------------------
// Start-up

PhoneReading PhoneSession::Reading() const {
  PhoneReading reading;
  reading.model = PrintableText(model_);
  reading.rawModel = model_;
  reading.modelKnown = modelKnown_;
  reading.lastSave = lastSave_;
  if (settingsBufferValid_) reading.block = settingsBuffer_;
  if (lastContrastSent_ >= 0) reading.contrastSent = lastContrastSent_;
  reading.start = outcome_;
  reading.stage = stage_;
  reading.serviceModeActive = serviceModeActive_;
  reading.exitOwed = exitOwed_;
  reading.cancelRequested = cancelRequested_;
  reading.closeRequested = closeRequested_;
  reading.closed = closed_;
  reading.busy = Busy();
  reading.startReachable = StartBootReachable();
  return reading;
}

// ---------------------------------------------------------------------------------------
// Entering service mode

bool PhoneSession::StartBootReachable() const {
  return !closeRequested_ && !startRunning_ && !gate_.Busy() && !state_.stopShown &&
         !state_.exitShown;
}

void PhoneSession::Start(const std::string& portText) {
  // A second start while one runs, or one still unwinding after "cancel", would open the
  // port under it.
  if (!StartBootReachable()) return;
  startRunning_ = true;
  outcome_ = StartOutcome::Running;
  Render();
  if (const serial::PortResult opened = port_.Open(portText); !opened) {
    TellPortFailure(opened.failure);
    FinishStart(StartOutcome::OpenFailed);
    return;
  }
  const serial::PortResult line = Apply(port_, kServiceLine);
  TellPortFailure(line.failure);
  lastContrastSent_ = -1;
  settingsBufferValid_ = false;
  lastSave_.reset();
  exitOwed_ = false;
  exitSent_ = false;
  lineDirty_ = false;
  FinishStart(StartServiceMode(line));
}

// Every way a start ends comes here, with its outcome.
void PhoneSession::FinishStart(StartOutcome outcome) {
  outcome_ = outcome;
  startRunning_ = false;
  Render();
  FinishCloseIfUnwound();
}

StartOutcome PhoneSession::StartServiceMode(const serial::PortResult& line) {
  Show(&WindowState::stopShown, true);
  stage_ = StartStage::Probing;  // before the status: a host may act on both
  SetStatus("waiting for power on...");
  // A line or time-outs the device refuses do not end the start: the probe itself tells
  // whether the phone can be heard. A dead device fails both: one message for the two.
  TellPortFailure(Apply(port_, kProbeTimeouts).failure, /*quiet=*/line.failure.has_value());
  cancelRequested_ = closeRequested_;  // a close is never undone by a new start
  if (const auto ended = WaitForPowerOn()) return *ended;
  if (closeRequested_) return EndBoot();
  stage_ = StartStage::LoadingBoot;

  SetStatus("phone powered on, loading boot...");
  if (const BootStep sent = SendBootBlock(port_); sent.failed) {
    TellPortFailure(sent.failure);
    return AbandonStart();
  }
  Pause(kBootAnswerPause);
  if (closeRequested_) return EndBoot();
  const BootStep answer = AwaitBootAnswer(port_);
  if (answer.failed) {
    TellPortFailure(answer.failure);
    return AbandonStart();
  }
  if (!answer.done) {
    seat_.ShowMessage("error starting servicemode");
    // "cancel" stays up so the user can return; the port is not held meanwhile.
    port_.Close();
    stage_ = StartStage::Idle;
    return StartOutcome::BootRefused;
  }

  // From here on the boot block runs in the phone: every way out lets the phone go.
  exitOwed_ = true;
  stage_ = StartStage::WaitingForReady;
  SetStatus("boot loaded, reseting phone and wait for boot...");
  const serial::PortResult timeouts = Apply(port_, kServiceTimeouts);
  TellPortFailure(timeouts.failure);
  TellPortFailure(Apply(port_, kServiceLine).failure, /*quiet=*/timeouts.failure.has_value());
  if (const auto ended = WaitForServiceMode()) return *ended;

  return EnterServiceMode();
}

// From the good ping answer on, the phone is in service mode: every way out sends the
// exit frame. Clicks on "exit servicemode" and "reset" wait until the start is done.
StartOutcome PhoneSession::EnterServiceMode() {
  ExchangeGate::Hold identifying(gate_);
  stage_ = StartStage::Identifying;
  if (closeRequested_) return EndStartInServiceMode();
  SetStatus("Servicemode ready (geting mobile)");
  const Identified identified = Identify();
  if (closeRequested_) return EndStartInServiceMode();
  if (identified.portFailed) return AbandonStart();
  readyStatus_ = "Servicemode ready (" +
                 (identified.known ? PrintableText(identified.model) : "model unknown") + ")";
  SetStatus(readyStatus_);
  Show(&WindowState::stopShown, false);
  Show(&WindowState::exitShown, true);
  Show(&WindowState::resetShown, true);
  stage_ = StartStage::ReadingBlock;
  const BlockRead block = ReadBlock();
  if (closeRequested_) return EndStartInServiceMode();
  if (block.portFailed) return AbandonStart();
  if (!settingsBufferValid_) SetStatus(readyStatus_ + kNotReadSuffix);
  Show(&WindowState::saveShown, true);
  stage_ = StartStage::ServiceMode;
  serviceModeActive_ = true;
  state_.sliderEnabled = true;
  state_.timerOn = true;  // from now on the slider's value goes to the phone
  Render();
  return StartOutcome::Ready;
}

// Answers the boot ROM's power-on probe: 55 out, up to two bytes back, 10 ms, again,
// until A0 comes in either byte. Nothing when it came, else how the start ended instead.
std::optional<StartOutcome> PhoneSession::WaitForPowerOn() {
  for (;;) {
    if (!MayWrite()) return EndBoot();
    const BootStep probe = ProbeOnce(port_);
    const auto tick = Clock::now();
    TellPortFailure(probe.failure);
    if (const auto ended = BootFailedOrEnded(probe.failed)) return ended;
    seat_.PauseWithEvents(tick + kProbePause);
    if (probe.done) return std::nullopt;
  }
}

// Pings until the service mode that the boot block set up answers; nothing when it did,
// else how the start ended instead.
std::optional<StartOutcome> PhoneSession::WaitForServiceMode() {
  for (Ping ping = Poll(); !ping.ready; ping = Poll()) {
    if (const auto ended = BootFailedOrEnded(ping.portFailed)) return ended;
  }
  return std::nullopt;
}

// The look the boot's loops take after each turn: a port that failed in the turn (cable
// pulled, adapter gone) ends the start after its first message instead of a box on every
// cycle; a cancel or a close ends it too.
std::optional<StartOutcome> PhoneSession::BootFailedOrEnded(bool portFailed) {
  // A cancel or a close that came while the port was read ends the loop now, not after
  // one more turn.
  seat_.DispatchEvents();
  if (portFailed) return AbandonStart();
  if (cancelRequested_ || closeRequested_) return EndBoot();
  return std::nullopt;
}

// A boot that ends before service mode; once the boot ROM took the block, the phone is
// let go all the same.
StartOutcome PhoneSession::EndBoot() {
  const auto outcome = closeRequested_ ? StartOutcome::Closed : StartOutcome::Cancelled;
  SendExitFrame();
  stage_ = StartStage::Idle;
  state_.sliderEnabled = false;
  Show(&WindowState::saveShown, false);
  port_.Close();
  return outcome;
}

// The port failed during the start: one message has been shown; the port is closed and
// the window idle, as after "cancel".
StartOutcome PhoneSession::AbandonStart() {
  // A port that failed once may still carry the exit frame (a glitch); a dead one shows
  // no second message for it.
  SendExitFrame(/*quiet=*/true);
  EndBoot();
  cancelRequested_ = true;
  state_.stopShown = false;
  state_.exitShown = false;
  state_.resetShown = false;
  SetStatus("");
  return StartOutcome::PortFailed;
}

// A close during identification: the phone is in service mode, so it is let go.
StartOutcome PhoneSession::EndStartInServiceMode() {
  SendExitFrame();
  EndBoot();
  state_.stopShown = false;
  state_.exitShown = false;
  state_.resetShown = false;
  SetStatus("");
  return StartOutcome::Closed;
}

// ---------------------------------------------------------------------------------------
// Leaving service mode

void PhoneSession::LeaveServiceMode() {
  if (!serviceModeActive_) return;
  state_.timerOn = false;
  Render();
  SendExitFrame();
  serviceModeActive_ = false;
  stage_ = StartStage::Idle;
  port_.Close();
  state_.sliderEnabled = false;
  Show(&WindowState::saveShown, false);
  SetSliderPosition(0);
}

void PhoneSession::Cancel() {
  // "exit servicemode" covers "cancel" in service mode: a cancel then comes from nowhere
  // a user can click, and leaving here would put the exit frame amid an exchange.
  if (state_.exitShown) return;
  LeaveServiceMode();
  Show(&WindowState::stopShown, false);
  cancelRequested_ = true;
  SetStatus("");
}

void PhoneSession::ExitServiceMode() {
  Deferred(&WindowState::exitShown, &PhoneSession::ExitOnClick);
}

void PhoneSession::ExitOnClick() {
  LeaveServiceMode();
  Show(&WindowState::exitShown, false);
  Show(&WindowState::resetShown, false);
  SetStatus("");
}

// ---------------------------------------------------------------------------------------
// Contrast

void PhoneSession::SetContrast(int position) { SetSliderPosition(position); }

void PhoneSession::Reset() { Deferred(&WindowState::resetShown, &PhoneSession::ResetOnClick); }

// The stored contrast goes back on the slider and to the phone at once.
void PhoneSession::ResetOnClick() {
  ExchangeGate::Hold hold(gate_);
  const BlockRead read = ReadBlock();
  const bool proven = !read.portFailed && read.proven.has_value();
  // The status line says whether the block can now be saved.
  const std::string notRead = readyStatus_ + kNotReadSuffix;
  if (!proven) SetStatus(notRead);
  else if (state_.status == notRead) SetStatus(readyStatus_);
  SendContrast(state_.sliderPosition);
}

void PhoneSession::Save() { Deferred(&WindowState::saveShown, &PhoneSession::SaveOnClick); }

void PhoneSession::SaveOnClick() { SaveDisplaySettings(); }

void PhoneSession::ContrastTick() {
  // The next tick sends the slider's value of its moment.
  if (Busy() || closeRequested_ || !state_.timerOn) return;
  SendContrast(state_.sliderPosition);
}

void PhoneSession::SendContrast(int value) {
  if (value == lastContrastSent_) return;
  // Counted as sent before the write: a failed value is not tried again.
  lastContrastSent_ = value;
  if (!MayWrite()) return;
  ReplyBuffer reply{};
  // Its reply is read under a short limit; the longer one stays for what follows.
  Exchange(BuildSetContrastFrame(value), reply, kContrastReplyLength,
           {kContrastReplyTimeouts, kAfterContrastTimeouts});
}

// ---------------------------------------------------------------------------------------
// Deferred clicks and the close

void PhoneSession::Deferred(bool WindowState::*button, void (PhoneSession::*handler)()) {
  const bool beforeClose = !closeRequested_;
  gate_.RunWhenIdle([this, button, handler, beforeClose] {
    // A click that came after the close, or whose button an earlier action hid (a "save"
    // behind an "exit servicemode"), could no longer be made: it is dropped.
    if (!beforeClose || closed_ || !(state_.*button)) return;
    // It runs as an exchange lets go of the port, beneath no handler of the host: an
    // error is shown here, as the host shows a handler's, and the session goes on.
    try {
      (this->*handler)();
    } catch (...) {
      ShowCurrentError(seat_);
    }
  });
}

void PhoneSession::Close(std::function<void()> done) {
  if (done) closeDone_.push_back(std::move(done));
  if (closed_) return FinishCloseIfUnwound();
  closeRequested_ = true;
  cancelRequested_ = true;  // a boot waiting for the phone stops at its next look
  Render();
  if (gate_.Busy()) gate_.RunWhenIdle([this] { FinishCloseIfUnwound(); });
  FinishCloseIfUnwound();
}

void PhoneSession::EndNow() {
  if (closed_) return;
  closeRequested_ = true;
  cancelRequested_ = true;
  SendExitFrame();
  port_.Close();
  closed_ = true;  // whatever still unwinds beneath sends nothing more
}

void PhoneSession::FinishCloseIfUnwound() {
  if (!closeRequested_ || Busy()) return;
  if (!closed_) {
    LeaveServiceMode();
    SendExitFrame();  // owed by a start that was not left through service mode
    port_.Close();
    closed_ = true;
  }
  auto done = std::exchange(closeDone_, {});
  for (auto& action : done) action();
}

// ---------------------------------------------------------------------------------------
// The port and the host

Exchanged PhoneSession::Exchange(std::span<const Byte> frame, ReplyBuffer& reply,
                                 int replyLength, const ReadTimeouts& timeouts, bool wholeAnswer) {
  ExchangeGate::Hold hold(gate_);
  reply.fill(0);
  if (!MayWrite()) return {};
  if (serial::PortResult drained = DrainLateReply(); !drained) {
    TellPortFailure(drained.failure);
    Exchanged failed;
    failed.failed = true;
    return failed;
  }
  Exchanged got = ExchangeFrame(
      port_, frame, reply, replyLength,
      [this](Clock::time_point deadline) { seat_.PauseWithEvents(deadline); }, timeouts);
  if (wholeAnswer) ReadRestOfAnswer(frame, reply, replyLength, got);
  // The exchange stops at its first failure: one message for it.
  TellPortFailure(got.failure);
  // After a port failure nothing is drained, one message is enough; after a read that did
  // not take the whole answer, the rest of it may still be on its way.
  lineDirty_ = !got.failed && !AnswerCameWhole(frame, reply, got.count);
  return got;
}

// The rest of an answer that the first read did not take whole: as much as its length
// byte still asks for, under the time-outs in force, until it is whole or the line goes
// quiet. Bounded by the reply buffer.
void PhoneSession::ReadRestOfAnswer(std::span<const Byte> frame, ReplyBuffer& reply,
                                    int replyLength, Exchanged& got) {
  int asked = replyLength;
  while (!got.failed) {
    const int owed = AnswerBytesOwed(frame, reply, got.count, asked, std::min(replyLength, kAnswerChunk));
    if (owed <= 0) break;
    const serial::Transfer more = port_.Receive(
        std::span(reply).subspan(static_cast<std::size_t>(got.count), static_cast<std::size_t>(owed)));
    got.failed = more.failed;
    got.failure = more.failure;
    got.count += more.count;
    asked = got.count + (more.count < owed ? 1 : 0);  // a read that fell short: quiet line
    if (more.count < owed) break;
  }
}

// Bytes that came too late for the read that waited for them belong to that exchange,
// never to the next: before the next frame the line is read until it has been quiet for
// a while (bounded, so a babbling line cannot hold the session), and the frame's write
// purges what came. A port that failed meanwhile skips the exchange.
serial::PortResult PhoneSession::DrainLateReply() {
  if (!lineDirty_) return {};
  lineDirty_ = false;
  const serial::Timeouts kept = port_.StoredTimeouts();
  if (serial::PortResult set = Apply(port_, kDrainTimeouts); !set) return set;
  ReplyBuffer scrap{};
  for (int turn = 0; turn < kDrainTurns; ++turn) {
    serial::Transfer got = port_.Receive(scrap);
    if (got.failed) return {true, std::move(got.failure)};
    if (got.count == 0) break;
  }
  return port_.SetTimeouts(kept);  // the exchange's own time-outs again
}

// The one way the exit frame goes out: once per start, from the good ping answer on, and
// nothing is written to the phone after it.
void PhoneSession::SendExitFrame(bool quiet) {
  if (!exitOwed_ || closed_) return;
  exitOwed_ = false;
  exitSent_ = true;
  TellPortFailure(port_.Send(ExitServiceFrame).failure, quiet);
}

void PhoneSession::Pause(std::chrono::milliseconds duration) {
  seat_.PauseWithEvents(Clock::now() + duration);
}

void PhoneSession::TellPortFailure(const std::optional<serial::PortFailure>& failure, bool quiet) {
  if (!failure || detached_) return;
  // A closing program shows no new box: nobody may be there to answer it (a logout, a
  // signal), and it would hold the end up. Nor does a second failure of a step whose first
  // one was shown (the line, then the time-outs of a dead adapter). Those are written
  // where a log goes.
  if (closeRequested_ || quiet) {
    seat_.Log(failure->message + (failure->osReason.empty() ? "" : ": " + failure->osReason));
    return;
  }
  seat_.Show(PortFailureNotice(*failure));
}

void PhoneSession::SetStatus(const std::string& text) {
  state_.status = text;
  Render();
}

// A new maximum below the position moves the position down with it.
void PhoneSession::SetSliderMaximum(int maximum) {
  state_.sliderMaximum = maximum;
  if (state_.sliderPosition > maximum) SetSliderPosition(maximum);
  Render();
}

// The slider keeps its position within its range; the caption follows every change.
void PhoneSession::SetSliderPosition(int position) {
  position = std::clamp(position, 0, state_.sliderMaximum);
  if (position == state_.sliderPosition) return;
  state_.sliderPosition = position;
  state_.contrastCaption = ContrastCaption(position);
  Render();
}

void PhoneSession::Show(bool WindowState::*what, bool shown) {
  state_.*what = shown;
  Render();
}

void PhoneSession::Render() {
  state_.startReachable = StartBootReachable();
  if (!detached_) seat_.Render(state_);
}

}  // namespace session
