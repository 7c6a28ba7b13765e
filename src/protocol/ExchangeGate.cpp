// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ExchangeGate.h"

#include <utility>

namespace protocol {

void ExchangeGate::RunWhenIdle(std::function<void()> action) {
  if (!action) return;
  if (Busy() || draining_) {
    queue_.push_back(std::move(action));
    return;
  }
  action();
}

ExchangeGate::Hold::Hold(ExchangeGate& gate) : gate_(gate) { ++gate_.depth_; }

ExchangeGate::Hold::~Hold() { gate_.Release(); }

void ExchangeGate::Release() {
  if (--depth_ == 0) Drain();
}

void ExchangeGate::Drain() {
  if (draining_) return;  // the outer drain picks up what a queued action queued
  draining_ = true;
  while (!queue_.empty() && !Busy()) {
    auto action = std::move(queue_.front());
    queue_.pop_front();
    action();  // may hold the gate again; what it queues runs after it, in order
  }
  draining_ = false;
}

}  // namespace protocol
