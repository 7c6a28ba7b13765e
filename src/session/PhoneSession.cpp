// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/PhoneSession.h"

#include <algorithm>
#include <utility>

#include "protocol/BootHandshake.h"
#include "protocol/Exchange.h"
#include "protocol/Replies.h"
#include "session/ServiceSettings.h"

namespace session {

using namespace protocol;

namespace {
// Behind the status line's ready text while no block is proven: a save would be refused.
constexpr const char* kNotReadSuffix = ", display settings not read: press reset";
// Silence in service mode: the phone lost power, restarted into its boot ROM or the cable
// went, and a frame could now do harm.
constexpr const char* kPhoneStopped =
    "the phone stopped answering: it may have restarted or lost power, so nothing more was "
    "sent to it. Switch the phone off, check the cable, then start again";
// A close or cancel after the boot ROM took the block, before its service mode answered.
constexpr const char* kMayComeUp =
    "the phone did not answer in time to be let go: it may still come up in service mode. "
    "Switch the phone off";
// How many pings a close or cancel after the boot ROM's A5 gives the service mode to answer
// before it gives up on sending the exit frame: a silent ping costs about 1.1 s, so the
// end stays within about two seconds plus one exchange.
constexpr int kLetGoPings = 2;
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
  if (settingsBufferValid_ && storedKnown_) reading.block = settingsBuffer_;
  if (lastContrastSent_ >= 0) reading.contrastSent = lastContrastSent_;
  reading.start = outcome_;
  reading.stage = stage_;
  reading.serviceModeActive = serviceModeActive_;
  reading.exitOwed = exitOwed_;
  reading.phoneStopped = phoneGone_;
  reading.mayComeUp = mayComeUp_;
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
  storedKnown_ = false;
  lastSave_.reset();
  exitOwed_ = false;
  exitSent_ = false;
  serviceAnswered_ = false;
  phoneGone_ = false;
  mayComeUp_ = false;
  link_.Begin();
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
  TellPortFailure(link_.SetTimeouts(kProbeTimeouts).failure, /*quiet=*/line.failure.has_value());
  cancelRequested_ = closeRequested_;  // a close is never undone by a new start
  if (const auto ended = WaitForPowerOn()) return *ended;
  if (closeRequested_) return EndBoot();
  stage_ = StartStage::LoadingBoot;

  SetStatus("phone powered on, loading boot...");
  if (const BootStep sent = link_.SendBootBlock(); sent.failure.has_value()) {
    TellPortFailure(sent.failure);
    return AbandonStart();
  }
  Pause(kBootAnswerPause);
  // Read even when a close came in the pause: whether the boot ROM took the block decides
  // whether the phone must be let go.
  const BootStep answer = link_.AwaitBootAnswer();
  if (answer.failure.has_value()) {
    TellPortFailure(answer.failure);
    return AbandonStart();
  }
  if (!answer.done && closeRequested_) return EndBoot();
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
  if (closeRequested_) return EndBoot();
  SetStatus("boot loaded, reseting phone and wait for boot...");
  const serial::PortResult timeouts = link_.SetTimeouts(kServiceTimeouts);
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
  if (phoneGone_) return EndStartSilent();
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
  if (phoneGone_) return EndStartSilent();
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
    const BootStep probe = link_.Probe();
    const auto tick = Clock::now();
    TellPortFailure(probe.failure);
    if (const auto ended = BootFailedOrEnded(probe.failure.has_value())) return ended;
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
  serviceAnswered_ = true;
  link_.CountSilence();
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
  LetGoOfBootingPhone();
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

// The boot ROM took the block, but the service mode it starts has not answered yet: the
// phone cannot hear the exit frame while it boots. Wait for its first answer, a bounded
// while, so that the exit frame reaches it; a phone still silent then is named.
void PhoneSession::LetGoOfBootingPhone() {
  if (!exitOwed_ || serviceAnswered_ || closed_) return;
  for (int turn = 0; turn < kLetGoPings && MayWrite() && !serviceAnswered_; ++turn) {
    const Ping ping = Poll();
    if (ping.portFailed) break;
    serviceAnswered_ = ping.ready;
  }
  if (!serviceAnswered_) {
    exitOwed_ = false;
    exitSent_ = true;  // nothing more goes to it either
    mayComeUp_ = true;
    Tell(kMayComeUp);
  }
}

// Silence in service mode, found by an exchange: nothing more goes to the phone, the exit
// frame included. The start or the action under way unwinds, then the session ends.
void PhoneSession::PhoneStoppedAnswering() {
  phoneGone_ = true;
  exitOwed_ = false;
  if (startRunning_) return;  // the start ends itself, with its outcome
  gate_.RunWhenIdle([this] { EndSilentServiceMode(); });
}

void PhoneSession::EndSilentServiceMode() {
  if (closed_) return;
  serviceModeActive_ = false;
  state_.timerOn = false;
  stage_ = StartStage::Idle;
  port_.Close();
  state_.sliderEnabled = false;
  state_.saveShown = false;
  state_.exitShown = false;
  state_.resetShown = false;
  state_.stopShown = false;
  SetSliderPosition(0);
  SetStatus("");
  Tell(kPhoneStopped);
}

// Silence during identification or the first block read: the start ends in the start
// state, with the message, and the phone gets nothing more.
StartOutcome PhoneSession::EndStartSilent() {
  EndSilentServiceMode();
  return StartOutcome::PhoneStopped;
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
  Exchange(BuildSetContrastFrame(value), reply, kContrastReplyLength, Answer::Ack,
           {kContrastReplyTimeouts, kAfterContrastTimeouts});
}

// ---------------------------------------------------------------------------------------
// Deferred clicks and the close

void PhoneSession::Deferred(bool WindowState::*button, void (PhoneSession::*handler)()) {
  const bool beforeClose = !closeRequested_;
  gate_.RunWhenIdle([this, button, handler, beforeClose] {
    // A click that came after the close, or whose button an earlier action hid (a "save"
    // behind an "exit servicemode"), could no longer be made: it is dropped.
    if (!beforeClose || closed_ || phoneGone_ || !(state_.*button)) return;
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
                                 int replyLength, Answer kind, const ReadTimeouts& timeouts) {
  ExchangeGate::Hold hold(gate_);
  reply.fill(0);
  if (!MayWrite()) return {};
  Exchanged got = link_.Exchange(
      frame, reply, replyLength, kind,
      [this](Clock::time_point deadline) { seat_.PauseWithEvents(deadline); }, timeouts);
  // The exchange stops at its first failure: one message for it.
  TellPortFailure(got.failure);
  if (link_.PhoneSilent() && !phoneGone_) PhoneStoppedAnswering();
  return got;
}

// The one way the exit frame goes out: once per start, from the good ping answer on, and
// nothing is written to the phone after it.
void PhoneSession::SendExitFrame(bool quiet) {
  if (!exitOwed_ || closed_) return;
  exitOwed_ = false;
  exitSent_ = true;
  // A phone whose service mode never answered cannot hear it (EndNow, a host torn down).
  if (!serviceAnswered_) {
    mayComeUp_ = true;
    if (!quiet) Tell(kMayComeUp);
    return;
  }
  TellPortFailure(link_.SendUnanswered(ExitServiceFrame).failure, quiet);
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

// A closing program shows no new box (nobody may be there to answer it): the line goes
// where a log goes, and the reading keeps it for the host to report as it ends.
void PhoneSession::Tell(const std::string& text) {
  if (detached_) return;
  if (closeRequested_) return seat_.Log(text);
  seat_.ShowMessage(text);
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
