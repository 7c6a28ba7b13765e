// SPDX-License-Identifier: GPL-3.0-or-later
// The session's own bookkeeping: what it tells a host (the reading, the window's state,
// notices and log lines) and the one way each frame and the exit frame go out.
#include "session/PhoneSession.h"

#include <algorithm>
#include <utility>

#include "protocol/Exchange.h"
#include "protocol/Replies.h"
#include "session/ServiceSettings.h"
#include "session/SessionTexts.h"

namespace session {

using namespace protocol;

PhoneSession::PhoneSession(Seat& seat) : PhoneSession(seat, serial::PlatformDriver()) {}

PhoneSession::PhoneSession(Seat& seat, serial::SerialDriver& driver)
    : seat_(seat), port_(driver) {}

PhoneSession::~PhoneSession() {
  detached_ = true;
  if (stage_ != Stage::Closed) SendExitFrame();
  port_.Close();
}

PhoneReading PhoneSession::Reading() const {
  PhoneReading reading;
  reading.model = PrintableText(model_);
  reading.rawModel = model_;
  reading.modelKnown = modelKnown_;
  reading.lastSave = lastSave_;
  if (settingsBufferValid_ && storedKnown_) reading.block = settingsBuffer_;
  if (lastContrastSent_ >= 0) reading.contrastSent = lastContrastSent_;
  reading.failure = failure_;
  reading.lastFailure = lastFailure_;
  reading.firstNotice = firstNotice_;
  reading.start = outcome_;
  reading.stage = stage_;
  reading.phone = phone_;
  reading.serviceModeActive = Serving(stage_);
  reading.exitOwed = ExitOwed(phone_);
  reading.phoneStopped = phone_ == PhoneHold::Silent;
  reading.mayComeUp = phone_ == PhoneHold::MayComeUp;
  reading.cancelRequested = EndAsked();
  reading.closeRequested = CloseAsked();
  reading.closed = stage_ == Stage::Closed;
  reading.busy = Busy();
  reading.startReachable = StartBootReachable();
  return reading;
}

// Only from the start state: a refused boot's "cancel" and service mode's "exit
// servicemode" are answered first, and a start still unwinding would open the port under
// the new one.
bool PhoneSession::StartBootReachable() const { return stage_ == Stage::Idle && !CloseAsked() && !Busy(); }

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
  if (link_.PhoneSilent() && phone_ != PhoneHold::Silent) PhoneStoppedAnswering();
  return got;
}

// The one way the exit frame goes out: once per start, from the good ping answer on, and
// nothing is written to the phone after it.
void PhoneSession::SendExitFrame(bool quiet) {
  if (!ExitOwed(phone_) || stage_ == Stage::Closed) return;
  // A phone whose service mode never answered cannot hear it (EndNow, a host torn down).
  if (phone_ == PhoneHold::BootTaken) {
    phone_ = PhoneHold::MayComeUp;
    if (!quiet) Tell(kMayComeUp);
    return;
  }
  phone_ = PhoneHold::LetGo;
  TellPortFailure(link_.SendUnanswered(ExitServiceFrame).failure, quiet);
}

void PhoneSession::Pause(std::chrono::milliseconds duration) {
  seat_.PauseWithEvents(Clock::now() + duration);
}

void PhoneSession::TellPortFailure(const std::optional<serial::PortFailure>& failure, bool quiet) {
  if (!failure || detached_) return;
  lastFailure_ = SessionFailure{*failure, stage_, portText_};
  // A closing program shows no new box: nobody may be there to answer it (a logout, a
  // signal), and it would hold the end up. Nor does a second failure of a step whose first
  // one was shown (the line, then the time-outs of a dead adapter). Those are written
  // where a log goes.
  if (CloseAsked() || quiet) {
    seat_.Log(failure->message + (failure->osReason.empty() ? "" : ": " + failure->osReason));
    return;
  }
  if (!failure_) failure_ = lastFailure_;
  if (!firstNotice_) firstNotice_ = failure->message;
  seat_.Show(PortFailureNotice(*failure));
}

// A closing program shows no new box (nobody may be there to answer it): the line goes
// where a log goes, and the reading keeps it for the host to report as it ends.
void PhoneSession::Tell(const std::string& text) {
  if (detached_) return;
  if (CloseAsked()) return seat_.Log(text);
  Say(text);
}

// A message box, kept in the reading when it is the first since the start.
void PhoneSession::Say(const std::string& text) {
  if (!firstNotice_) firstNotice_ = text;
  seat_.ShowMessage(text);
}

void PhoneSession::SetStatus(const std::string& text) {
  state_.status = text;
  notReadShown_ = false;
  Render();
}

void PhoneSession::ShowReady(bool blockRead) {
  SetStatus(blockRead ? readyStatus_ : readyStatus_ + kNotReadSuffix);
  notReadShown_ = !blockRead;
}

void PhoneSession::ShowStartState() {
  state_.stopShown = false;
  state_.exitShown = false;
  state_.resetShown = false;
  SetStatus("");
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

// What follows from the stage alone is set here, so it cannot disagree with it: the
// slider and its tick run in service mode, a save shows while it runs, and the start
// button is reachable only from the start state.
void PhoneSession::Render() {
  state_.startReachable = StartBootReachable();
  state_.sliderEnabled = Serving(stage_);
  state_.timerOn = Serving(stage_);
  state_.saving = stage_ == Stage::Saving;
  if (!detached_) seat_.Render(state_);
}

}  // namespace session
