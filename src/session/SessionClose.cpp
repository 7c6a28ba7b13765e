// SPDX-License-Identifier: GPL-3.0-or-later
// The ends a host brings: its close, its end that cannot wait, and a port the system says
// has gone.
#include <utility>

#include "session/PhoneSession.h"

namespace session {

void PhoneSession::Close(std::function<void()> done) {
  if (done) closeDone_.push_back(std::move(done));
  if (stage_ == Stage::Closed) return FinishCloseIfUnwound();
  ending_ = Ending::Close;  // a boot waiting for the phone stops at its next look
  Render();
  if (gate_.Busy()) gate_.RunWhenIdle([this] { FinishCloseIfUnwound(); });
  FinishCloseIfUnwound();
}

void PhoneSession::EndNow() {
  if (stage_ == Stage::Closed) return;
  ending_ = Ending::Close;
  SendExitFrame();
  port_.Close();
  Go(StageEvent::Closed);  // whatever still unwinds beneath sends nothing more
}

void PhoneSession::FinishCloseIfUnwound() {
  if (!CloseAsked() || Busy()) return;
  if (stage_ != Stage::Closed) {
    LeaveServiceMode();
    SendExitFrame();  // owed by a start that was not left through service mode
    port_.Close();
    Go(StageEvent::Closed);
  }
  auto done = std::exchange(closeDone_, {});
  for (auto& action : done) action();
}

void PhoneSession::PortLost(const serial::PortFailure& failure) {
  if (stage_ == Stage::Closed || !MayReach(phone_)) return;
  if (stage_ == Stage::Idle || stage_ == Stage::BootRefused) return port_.Close();
  // Nothing is written from now on: an exchange under way ends at its next call, a start
  // at its next look.
  phone_ = PhoneHold::Cut;
  // The exchange that found the loss first has told it already.
  if (!failure_ || failure_->port.kind != failure.kind) TellPortFailure(failure);
  if (startRunning_) return;  // the start ends itself as on a failed port
  gate_.RunWhenIdle([this] { EndUnheard(); });
}

}  // namespace session
