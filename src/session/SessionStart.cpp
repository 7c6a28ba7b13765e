// SPDX-License-Identifier: GPL-3.0-or-later
// The start: the port's open, the power-on probe, the boot block, the wait for service
// mode, the model and the first block read, and every way a start can end before it is
// done.
#include "protocol/BootHandshake.h"
#include "protocol/Replies.h"
#include "session/PhoneSession.h"
#include "session/ServiceSettings.h"
#include "session/SessionTexts.h"

namespace session {

using namespace protocol;

namespace {
// How many pings a close or cancel after the boot ROM's A5 gives the service mode to answer
// before it gives up on sending the exit frame: a silent ping costs about 1.1 s, so the
// end stays within about two seconds plus one exchange.
constexpr int kLetGoPings = 2;
}  // namespace

void PhoneSession::Start(const std::string& portText) {
  // A second start while one runs, or one still unwinding after "cancel", would open the
  // port under it.
  if (!StartBootReachable()) return;
  startRunning_ = true;
  Go(StageEvent::Start);
  outcome_ = StartOutcome::Running;
  portText_ = portText;
  failure_.reset();
  lastFailure_.reset();
  firstNotice_.reset();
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
  phone_ = PhoneHold::Untouched;
  link_.Begin();
  FinishStart(StartServiceMode(line));
}

// Every way a start ends comes here, with its outcome. A refused boot keeps "cancel" up
// so the user can return; every other end but the ready one is the start state.
void PhoneSession::FinishStart(StartOutcome outcome) {
  outcome_ = outcome;
  startRunning_ = false;
  if (outcome != StartOutcome::Ready && outcome != StartOutcome::BootRefused) Go(StageEvent::Ended);
  Render();
  FinishCloseIfUnwound();
}

StartOutcome PhoneSession::StartServiceMode(const serial::PortResult& line) {
  Show(&WindowState::stopShown, true);
  Go(StageEvent::Opened);  // before the status: a host may act on both
  SetStatus("waiting for power on...");
  // A line or time-outs the device refuses do not end the start: the probe itself tells
  // whether the phone can be heard. A dead device fails both: one message for the two.
  TellPortFailure(link_.SetTimeouts(kProbeTimeouts).failure, /*quiet=*/line.failure.has_value());
  if (ending_ == Ending::Cancel) ending_ = Ending::None;  // a close is never undone by a new start
  if (const auto ended = WaitForPowerOn()) return *ended;
  if (phone_ == PhoneHold::Cut) return AbandonStart();  // the port went in the last pause
  if (CloseAsked()) return EndBoot();
  Go(StageEvent::PoweredOn);

  SetStatus("phone powered on, loading boot...");
  if (const BootStep sent = link_.SendBootBlock(); sent.failure) {
    TellPortFailure(sent.failure);
    return AbandonStart();
  }
  Pause(kBootAnswerPause);
  // Read even when a close came in the pause: whether the boot ROM took the block decides
  // whether the phone must be let go.
  const BootStep answer = link_.AwaitBootAnswer();
  if (answer.failure) {
    TellPortFailure(answer.failure);
    return AbandonStart();
  }
  if (phone_ == PhoneHold::Cut) return AbandonStart();
  if (!answer.done && CloseAsked()) return EndBoot();
  if (!answer.done) {
    Say("error starting servicemode");
    // "cancel" stays up so the user can return; the port is not held meanwhile.
    port_.Close();
    Go(StageEvent::BootRefused);
    return StartOutcome::BootRefused;
  }

  // From here on the boot block runs in the phone: every way out lets the phone go.
  phone_ = PhoneHold::BootTaken;
  Go(StageEvent::BootTaken);
  if (CloseAsked()) return EndBoot();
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
  Go(StageEvent::ServiceAnswered);
  if (CloseAsked()) return EndStartInServiceMode();
  SetStatus("Servicemode ready (geting mobile)");
  const Identified identified = Identify();
  if (phone_ == PhoneHold::Silent) return EndStartSilent();
  if (CloseAsked()) return EndStartInServiceMode();
  if (identified.portFailure || phone_ == PhoneHold::Cut) return AbandonStart();
  readyStatus_ = "Servicemode ready (" +
                 (identified.known ? PrintableText(identified.model) : "model unknown") + ")";
  SetStatus(readyStatus_);
  Show(&WindowState::stopShown, false);
  Show(&WindowState::exitShown, true);
  Show(&WindowState::resetShown, true);
  Go(StageEvent::Identified);
  const BlockRead block = ReadBlock();
  if (phone_ == PhoneHold::Silent) return EndStartSilent();
  if (CloseAsked()) return EndStartInServiceMode();
  if (block.portFailure || phone_ == PhoneHold::Cut) return AbandonStart();
  if (!settingsBufferValid_) ShowReady(/*blockRead=*/false);
  Show(&WindowState::saveShown, true);
  Go(StageEvent::BlockRead);  // from now on the slider's value goes to the phone
  Render();
  return StartOutcome::Ready;
}

// Answers the boot ROM's power-on probe: 55 out, up to two bytes back, 10 ms, again,
// until A0 comes in either byte. Nothing when it came, else how the start ended instead.
std::optional<StartOutcome> PhoneSession::WaitForPowerOn() {
  for (;;) {
    if (phone_ == PhoneHold::Cut) return AbandonStart();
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
    if (const auto ended = BootFailedOrEnded(ping.portFailure.has_value())) return ended;
  }
  if (phone_ == PhoneHold::Cut) return AbandonStart();  // it answered as the port went
  phone_ = PhoneHold::Listening;
  link_.CountSilence();
  return std::nullopt;
}

// The look the boot's loops take after each turn: a port that failed in the turn (cable
// pulled, adapter gone, or the system said so meanwhile) ends the start after its first
// message instead of a box on every cycle; a cancel or a close ends it too.
std::optional<StartOutcome> PhoneSession::BootFailedOrEnded(bool portFailed) {
  // A cancel or a close that came while the port was read ends the loop now, not after
  // one more turn.
  seat_.DispatchEvents();
  if (portFailed || phone_ == PhoneHold::Cut) return AbandonStart();
  if (EndAsked()) return EndBoot();
  return std::nullopt;
}

// A boot that ends before service mode; once the boot ROM took the block, the phone is
// let go all the same.
StartOutcome PhoneSession::EndBoot() {
  const auto outcome = CloseAsked() ? StartOutcome::Closed : StartOutcome::Cancelled;
  LetGoOfBootingPhone();
  SendExitFrame();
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
  if (ending_ == Ending::None) ending_ = Ending::Cancel;
  ShowStartState();
  return StartOutcome::PortFailed;
}

// The boot ROM took the block, but the service mode it starts has not answered yet: the
// phone cannot hear the exit frame while it boots. Wait for its first answer, a bounded
// while, so that the exit frame reaches it; a phone still silent then is named.
void PhoneSession::LetGoOfBootingPhone() {
  if (phone_ != PhoneHold::BootTaken || stage_ == Stage::Closed) return;
  for (int turn = 0; turn < kLetGoPings && MayWrite() && phone_ == PhoneHold::BootTaken; ++turn) {
    const Ping ping = Poll();
    if (ping.portFailure) break;
    if (ping.ready && phone_ == PhoneHold::BootTaken) phone_ = PhoneHold::Listening;
  }
  if (phone_ == PhoneHold::BootTaken) {
    phone_ = PhoneHold::MayComeUp;  // nothing more goes to it either
    Tell(kMayComeUp);
  }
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
  ShowStartState();
  return StartOutcome::Closed;
}

}  // namespace session
