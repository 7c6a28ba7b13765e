// SPDX-License-Identifier: GPL-3.0-or-later
// Service mode: the clicks that act in it ("exit servicemode", "reset", "save", the
// slider's tick), "cancel" of a start, and the phone falling silent.
#include "protocol/Replies.h"
#include "session/PhoneSession.h"
#include "session/ServiceSettings.h"
#include "session/SessionTexts.h"

namespace session {

using namespace protocol;

void PhoneSession::LeaveServiceMode() {
  if (stage_ != Stage::InService) return;
  Go(StageEvent::Leave);
  Render();
  SendExitFrame();
  port_.Close();
  Go(StageEvent::Ended);
  Show(&WindowState::saveShown, false);
  SetSliderPosition(0);
}

void PhoneSession::Cancel() {
  // "exit servicemode" covers "cancel" once the phone is identified: a cancel then comes
  // from nowhere a user can click, and leaving here would put the exit frame amid an
  // exchange. A closed session has nothing left to cancel.
  switch (stage_) {
    case Stage::ReadingBlock:
    case Stage::InService:
    case Stage::Saving:
    case Stage::Leaving:
    case Stage::Closed:
      return;
    case Stage::BootRefused:
      Go(StageEvent::Ended);  // the start ended already: back to the start state
      break;
    default:
      break;
  }
  Show(&WindowState::stopShown, false);
  if (ending_ == Ending::None) ending_ = Ending::Cancel;
  SetStatus("");
}

void PhoneSession::ExitServiceMode() { Deferred(&PhoneSession::ExitOnClick); }

void PhoneSession::ExitOnClick() {
  LeaveServiceMode();
  Show(&WindowState::exitShown, false);
  Show(&WindowState::resetShown, false);
  SetStatus("");
}

void PhoneSession::SetContrast(int position) { SetSliderPosition(position); }

void PhoneSession::Reset() { Deferred(&PhoneSession::ResetOnClick); }

// The stored contrast goes back on the slider and to the phone at once.
void PhoneSession::ResetOnClick() {
  ExchangeGate::Hold hold(gate_);
  const BlockRead read = ReadBlock();
  const bool proven = !read.portFailure && read.proven.has_value();
  // The status line says whether the block can now be saved; a save's result stays.
  if (!proven) ShowReady(/*blockRead=*/false);
  else if (notReadShown_) ShowReady(/*blockRead=*/true);
  SendContrast(state_.sliderPosition);
}

void PhoneSession::Save() { Deferred(&PhoneSession::SaveOnClick); }

void PhoneSession::SaveOnClick() { SaveDisplaySettings(); }

void PhoneSession::ContrastTick() {
  // The next tick sends the slider's value of its moment.
  if (Busy() || CloseAsked() || stage_ != Stage::InService) return;
  // An adapter pulled while the slider rests would go unnoticed until it moves: the
  // system says so at once, and looking takes no byte of the phone's.
  if (const auto gone = port_.LineGone()) return PortLost(*gone);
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

// A click of service mode runs once no exchange holds the port. One that came after the
// close, or once service mode ended meanwhile (a "save" behind an "exit servicemode", a
// phone gone silent), could no longer be made: it is dropped.
void PhoneSession::Deferred(void (PhoneSession::*handler)()) {
  const bool beforeClose = !CloseAsked();
  gate_.RunWhenIdle([this, handler, beforeClose] {
    if (!beforeClose || stage_ != Stage::InService || !MayReach(phone_)) return;
    // It runs as an exchange lets go of the port, beneath no handler of the host: an
    // error is shown here, as the host shows a handler's, and the session goes on.
    try {
      (this->*handler)();
    } catch (...) {
      ShowCurrentError(seat_);
    }
  });
}

// Silence in service mode, found by an exchange: nothing more goes to the phone, the exit
// frame included. The start or the action under way unwinds, then the session ends.
void PhoneSession::PhoneStoppedAnswering() {
  phone_ = PhoneHold::Silent;
  if (startRunning_) return;  // the start ends itself, with its outcome
  gate_.RunWhenIdle([this] { EndSilentServiceMode(); });
}

void PhoneSession::EndSilentServiceMode() {
  if (stage_ == Stage::Closed) return;
  EndUnheard();
  Tell(kPhoneStopped);
}

void PhoneSession::EndUnheard() {
  if (stage_ == Stage::Closed) return;
  Go(StageEvent::Ended);
  port_.Close();
  state_.saveShown = false;
  SetSliderPosition(0);
  ShowStartState();
}

}  // namespace session
