// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line as the phone session's host. Status texts go to standard error as the
// session sets them; the session's messages are taken down for the one closing line; a
// wait is a plain sleep that an interrupt cuts short, and the events of a console are
// dispatched inside it, as a window dispatches its own: the interrupt (which closes the
// session), the time limit on the start (which cancels it), and, for "adjust", the keys
// and the contrast timer's 120 ms tick.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/Keyboard.h"
#include "cli/StatusLine.h"
#include "cli/Verdict.h"
#include "session/PhoneSession.h"
#include "serial/SerialDriver.h"
#include "session/Seat.h"

namespace cli {

class CliSeat : public session::Seat {
 public:
  using Clock = protocol::Clock;
  using KeyHandler = std::function<void(const KeyPress&)>;
  using StateWatcher = std::function<void(const session::WindowState&)>;

  CliSeat(Console& console, StatusLine& status) : console_(console), status_(status) {}
  // The session this seat hosts; before any other call.
  void Attach(session::PhoneSession& session) { session_ = &session; }

  // "start service mode" with the port text; returns when the start has ended. With a
  // limit, a start still probing for the phone's power-on when it runs out is cancelled;
  // once the boot block went out, the limit no longer applies.
  void Start(const std::string& portText, std::optional<std::chrono::duration<double>> limit);
  bool WaitRanOut() const { return waitRanOut_; }
  // It ran out after the boot ROM took the block, while the service mode came up.
  bool WaitRanOutAfterBoot() const { return waitRanOutAfterBoot_; }
  // Whether the phone answered the probe in the last start: a phone was there.
  bool PhoneAnswered() const { return answered_; }
  // For a bench that waits for the next phone: the end of standard input cancels a start
  // that still probes, as the time limit does.
  void CancelProbingAtInputEnd(bool on) { cancelAtInputEnd_ = on; }
  bool InputEnded() const { return inputEnded_; }

  // For "adjust": keys go to the handler, the session's contrast timer ticks while it is on,
  // and the watcher sees every state the session renders.
  void TakeKeys(RawKeyboard* keyboard, KeyHandler handler);
  void RunTicks(bool on) { ticks_ = on; }
  void WatchState(StateWatcher watcher) { watcher_ = std::move(watcher); }
  // Messages other than port failures are shown at once (as a window's box would be),
  // not only taken down.
  void ShowMessagesAtOnce(bool atOnce) { messagesAtOnce_ = atOnce; }
  // The session's log lines (a failure after the one that ends the run) on standard error
  // with --verbose; otherwise the run's one error line says what failed.
  void ShowLog(bool on) { showLog_ = on; }
  // An interrupt ends the driver's reads at once (its WakeReadsOn), except while a save is
  // under way: a save that has begun is finished and read back first.
  void WakeReadsOf(serial::SerialDriver& driver, std::intptr_t wake);
  // Dispatches events until done() holds.
  void RunUntil(const std::function<bool()>& done);

  // The session's side.
  void Render(const session::WindowState& state) override;
  void Show(const session::Notice& notice) override;
  void PauseWithEvents(Clock::time_point deadline) override;
  void DispatchEvents() override;
  void Log(const std::string& line) override;

 private:
  void Dispatch();
  bool Probing() const;
  // The start waits for the phone: the limit of --wait holds.
  bool Limited() const;
  Clock::time_point NextEvent(Clock::time_point deadline) const;
  void ShowWaiting(Clock::time_point now);

  Console& console_;
  StatusLine& status_;
  session::PhoneSession* session_ = nullptr;

  std::string shownStatus_;
  bool closing_ = false;

  bool starting_ = false;
  std::optional<Clock::time_point> limitAt_;
  bool waitRanOut_ = false;
  bool waitRanOutAfterBoot_ = false;
  bool answered_ = false;
  bool cancelAtInputEnd_ = false;
  bool inputEnded_ = false;

  std::optional<Clock::time_point> waitingSince_;  // "waiting for power on..." is shown
  Clock::time_point nextElapsed_{};

  RawKeyboard* keyboard_ = nullptr;
  KeyHandler keyHandler_;
  bool ticks_ = false;
  bool timerOn_ = false;
  Clock::time_point nextTick_{};
  StateWatcher watcher_;

  serial::SerialDriver* wakeDriver_ = nullptr;
  std::intptr_t wake_ = -1;
  bool saving_ = false;

  bool messagesAtOnce_ = false;
  bool showLog_ = false;
};

}  // namespace cli
