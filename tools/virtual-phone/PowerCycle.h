// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual phone as a phone on a desk: once the program let it go (the exit frame) it
// is switched off, hears the next probes as a switched-off phone does (not at all), and
// is switched on again after a while, or at once on the power key (Enter at its terminal,
// SIGUSR1). Each change of its state is said in one line.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "VirtualPhone.h"

namespace vphone {

// The stages the phone enters, handed from the phone's thread to the power cycle's. Made
// before the phone, whose configuration calls Entered.
class StageQueue {
 public:
  void Entered(Stage stage);

 private:
  friend class PowerCycle;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Stage> stages_;
  bool powerKey_ = false;
  bool stop_ = false;
};

struct PowerCycleOptions {
  std::chrono::milliseconds powerOnAfter{2000};  // from off to on again by itself
  std::optional<int> sessions;                   // after this many it stays off; none: for ever
  std::function<void(const std::string&)> say;   // one line per change of state
};

// The text said on entering a stage; empty for none.
std::string StageLine(Stage stage, Stage before);

class PowerCycle {
 public:
  // Watches the phone from now on; the queue must be the one its configuration feeds.
  PowerCycle(VirtualPhone& phone, std::shared_ptr<StageQueue> stages, PowerCycleOptions options);
  ~PowerCycle();
  PowerCycle(const PowerCycle&) = delete;
  PowerCycle& operator=(const PowerCycle&) = delete;

  // The power key: an off phone is switched on at once; one that is on (stuck in the boot
  // ROM or in service mode with no one talking) is switched off and on again. Safe from
  // any thread, not from a signal handler.
  void PowerKey();

 private:
  void Run();
  void SwitchOffLocked(std::unique_lock<std::mutex>& lock, bool andOn, bool keepTimer);
  bool Done() const;
  void SwitchOnLocked(std::unique_lock<std::mutex>& lock);

  VirtualPhone& phone_;
  std::shared_ptr<StageQueue> stages_;
  PowerCycleOptions options_;
  Stage stage_ = Stage::Off;
  int sessions_ = 0;  // exit frames seen
  std::optional<std::chrono::steady_clock::time_point> onAt_;
  std::thread thread_;
};

}  // namespace vphone
