// SPDX-License-Identifier: GPL-3.0-or-later
#include "PowerCycle.h"

#include <cstdio>
#include <utility>

namespace vphone {
namespace {

// "2 s", "0.5 s".
std::string Seconds(std::chrono::milliseconds ms) {
  if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms.count()) / 1000.0);
  return text;
}

}  // namespace

void StageQueue::Entered(Stage stage) {
  {
    std::lock_guard lock(mutex_);
    stages_.push_back(stage);
  }
  changed_.notify_all();
}

// The earlier stage matters only for WaitingForProbe, where it tells a fresh power-on from a fall
// back.
std::string StageLine(Stage stage, Stage before) {
  switch (stage) {
    case Stage::Off: return "off";
    case Stage::WaitingForProbe:
      return before == Stage::Off ? "powered on, waiting for the probe"
                                  : "back in the boot ROM, waiting for the probe";
    case Stage::TakingBootBlock: return "probe answered, taking the boot block";
    case Stage::Booting: return "boot block taken, booting";
    case Stage::ServiceMode: return "in service mode";
    case Stage::Normal: return "let go (exit frame)";
    case Stage::Vanished: return "the device is gone";
  }
  return "";
}

PowerCycle::PowerCycle(VirtualPhone& phone, std::shared_ptr<StageQueue> stages,
                       PowerCycleOptions options)
    : phone_(phone), stages_(std::move(stages)), options_(std::move(options)) {
  thread_ = std::thread([this] { Run(); });
}

PowerCycle::~PowerCycle() {
  {
    // Set under the lock, so Run cannot test its wait condition, miss the flag and then sleep
    // through the notification.
    std::lock_guard lock(stages_->mutex_);
    stages_->stop_ = true;
  }
  stages_->changed_.notify_all();
  thread_.join();
}

// Only raises a flag for Run; presses made before Run takes it count as one.
void PowerCycle::PowerKey() {
  {
    std::lock_guard lock(stages_->mutex_);
    stages_->powerKey_ = true;
  }
  stages_->changed_.notify_all();
}

// The phone is called with the queue's lock let go: its thread feeds the queue.
void PowerCycle::SwitchOffLocked(std::unique_lock<std::mutex>& lock, bool andOn, bool keepTimer) {
  // After an exit frame the time just set for switching on is kept; a power key press drops it.
  if (!keepTimer) onAt_.reset();
  lock.unlock();
  phone_.SwitchOff();
  if (andOn) phone_.SwitchOn();
  lock.lock();
}

void PowerCycle::SwitchOnLocked(std::unique_lock<std::mutex>& lock) {
  onAt_.reset();
  lock.unlock();
  phone_.SwitchOn();
  lock.lock();
}

// Without a limit this is never true; with a limit of 0 it is true from the start.
bool PowerCycle::Done() const { return options_.sessions && sessions_ >= *options_.sessions; }

// Holds the queue's lock except while waiting or calling the phone; stage_, sessions_ and onAt_
// belong to this thread alone.
void PowerCycle::Run() {
  StageQueue& queue = *stages_;
  std::unique_lock lock(queue.mutex_);
  for (;;) {
    const auto ready = [&] { return queue.stop_ || queue.powerKey_ || !queue.stages_.empty(); };
    if (onAt_)
      queue.changed_.wait_until(lock, *onAt_, ready);
    else
      queue.changed_.wait(lock, ready);
    if (queue.stop_) return;

    while (!queue.stages_.empty()) {
      const Stage stage = queue.stages_.front();
      queue.stages_.pop_front();
      const Stage before = std::exchange(stage_, stage);
      // A repeated stage is neither said nor acted on, so a second Normal in a row counts no
      // session.
      if (stage == before) continue;
      std::string line = StageLine(stage, before);
      if (stage == Stage::Off && onAt_)
        line += ", on again in " + Seconds(options_.powerOnAfter) + " (Enter or SIGUSR1: now)";
      else if (stage == Stage::Off && Done())
        line += " for good after " + std::to_string(sessions_) +
                (sessions_ == 1 ? " session" : " sessions");
      // Called with the queue's lock held, so say must not call PowerKey, which takes the same
      // lock.
      if (options_.say) options_.say(line);
      if (stage == Stage::Normal) {
        // Let go: a person would switch it off now, and on again for the next session.
        ++sessions_;
        // Set before switching off, so the line for the Off stage that follows can tell the wait.
        // With sessions at 2, the first exit frame sets it; the second sets none and the phone
        // stays off.
        if (!Done()) onAt_ = std::chrono::steady_clock::now() + options_.powerOnAfter;
        SwitchOffLocked(lock, false, !Done());
      }
    }
    // The press is taken even when it cannot act, so it is not left for a later pass.
    if (std::exchange(queue.powerKey_, false) && !Done() && stage_ != Stage::Vanished) {
      if (stage_ == Stage::Off)
        SwitchOnLocked(lock);
      else
        SwitchOffLocked(lock, true, false);
    } else if (onAt_ && std::chrono::steady_clock::now() >= *onAt_) {
      SwitchOnLocked(lock);
    }
  }
}

}  // namespace vphone
