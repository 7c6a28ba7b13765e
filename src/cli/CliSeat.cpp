// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliSeat.h"

#include <algorithm>

namespace cli {
namespace {

using namespace std::chrono_literals;

// What the tool says while the session probes for the phone's power-on: the person at the
// bench has to act.
constexpr const char* kSwitchOnNow = "waiting for power on... switch the phone on now";
constexpr auto kTickPeriod = session::PhoneSession::kContrastPeriod;

// The phone answered the probe: the start went on past it.
bool PastProbe(session::Stage stage) {
  switch (stage) {
    case session::Stage::Idle:
    case session::Stage::Opening:
    case session::Stage::Probing:
    case session::Stage::Closed:
      return false;
    default:
      return true;
  }
}

}  // namespace

void CliSeat::Start(const std::string& portText, std::optional<std::chrono::duration<double>> limit) {
  starting_ = true;
  answered_ = false;
  if (limit)
    limitAt_ = Clock::now() + std::chrono::ceil<Clock::duration>(*limit);
  session_->Start(portText);
  starting_ = false;
  limitAt_.reset();
}

void CliSeat::TakeKeys(RawKeyboard* keyboard, KeyHandler handler) {
  keyboard_ = keyboard;
  keyHandler_ = std::move(handler);
}

void CliSeat::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    Dispatch();
    if (done()) return;
    console_.Sleep(NextEvent(Clock::now() + 1s), keyboard_ != nullptr);
  }
}

void CliSeat::WakeReadsOf(serial::SerialDriver& driver, std::intptr_t wake) {
  wakeDriver_ = &driver;
  wake_ = wake;
  driver.WakeReadsOn(saving_ ? -1 : wake);
}

void CliSeat::Render(const session::WindowState& state) {
  const auto now = Clock::now();
  if (session_ && starting_ && PastProbe(session_->Reading().stage)) answered_ = true;
  if (state.status != shownStatus_) {
    shownStatus_ = state.status;
    waitingSince_.reset();
    // A cancel while probing empties the status: that is no new wait to announce.
    if (!state.status.empty() && session_ && session_->Reading().stage == session::Stage::Probing) {
      waitingSince_ = now;
      ShowWaiting(now);
    } else if (!state.status.empty()) {
      status_.Line(state.status);
    } else {
      status_.EndInPlace();
    }
  }
  if (wakeDriver_ && state.saving != saving_) wakeDriver_->WakeReadsOn(state.saving ? -1 : wake_);
  saving_ = state.saving;
  if (state.timerOn && !timerOn_) nextTick_ = now + kTickPeriod;
  timerOn_ = state.timerOn;
  if (watcher_) watcher_(state);
}

// The closing line comes from the session's reading (its failure and first notice); a
// message is only printed at once where asked, a port's failure left to that line.
void CliSeat::Show(const session::Notice& notice) {
  if (messagesAtOnce_ && !notice.portFailure) status_.Error(ErrorLine(notice.text));
}

void CliSeat::DispatchEvents() { Dispatch(); }

void CliSeat::Log(const std::string& line) {
  if (showLog_) status_.Line(line);
}

bool CliSeat::Probing() const {
  return starting_ && session_->Reading().stage == session::Stage::Probing;
}

bool CliSeat::Limited() const {
  if (!starting_) return false;
  const auto stage = session_->Reading().stage;
  return stage == session::Stage::Probing || stage == session::Stage::WaitingForService;
}

void CliSeat::PauseWithEvents(Clock::time_point deadline) {
  for (;;) {
    Dispatch();
    if (Clock::now() >= deadline) return;
    console_.Sleep(NextEvent(deadline), keyboard_ != nullptr);
  }
}

// One look at everything that may have happened; each may re-enter the session, which
// may wait again and so dispatch again, as a window's nested event loop does.
void CliSeat::Dispatch() {
  console_.Poll();
  if (console_.Caught() && !closing_) {
    // The start ends at its next step, an exchange under way reads its reply first, and
    // then service mode is left; a save that has begun is finished.
    closing_ = true;
    session_->Close();
  }
  const auto now = Clock::now();
  // The limit is on the phone's answer to the probe, and on its service mode's answer once
  // the boot ROM took the block: a cancel then still lets the phone go, a bounded while.
  if (limitAt_ && now >= *limitAt_ && !closing_ && Limited()) {
    waitRanOut_ = true;
    waitRanOutAfterBoot_ = !Probing();
    limitAt_.reset();
    session_->Cancel();
  }
  if (cancelAtInputEnd_ && !inputEnded_ && !closing_ && Probing() && console_.InputEnded()) {
    inputEnded_ = true;
    session_->Cancel();
  }
  if (waitingSince_ && status_.Terminal() && now >= nextElapsed_) ShowWaiting(now);
  if (keyboard_ && !closing_)
    for (const KeyPress& key : keyboard_->Read()) keyHandler_(key);
  if (ticks_ && timerOn_ && !closing_ && Clock::now() >= nextTick_) {
    // Steady ticks; after a long exchange the next one is a period from now, not a burst.
    nextTick_ = std::max(nextTick_ + kTickPeriod, Clock::now());
    session_->ContrastTick();
  }
}

CliSeat::Clock::time_point CliSeat::NextEvent(Clock::time_point deadline) const {
  auto next = deadline;
  if (limitAt_ && Limited()) next = std::min(next, *limitAt_);
  if (waitingSince_ && status_.Terminal()) next = std::min(next, nextElapsed_);
  if (ticks_ && timerOn_) next = std::min(next, nextTick_);
  return next;
}

void CliSeat::ShowWaiting(Clock::time_point now) {
  if (!status_.Terminal()) {
    status_.Line(kSwitchOnNow);
    return;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *waitingSince_);
  status_.InPlace(std::string(kSwitchOnNow) + " (" + std::to_string(elapsed.count()) + " s)");
  nextElapsed_ = *waitingSince_ + elapsed + 1s;
}

}  // namespace cli
