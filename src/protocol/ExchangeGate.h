// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One exchange on the port at a time. Every Write purges what the port has received, so a
// frame sent while another exchange waits for its reply would destroy that reply. While
// the gate is held, actions that need the port are queued and run, in order, as soon as
// the last holder lets go.
#include <cstddef>
#include <deque>
#include <functional>

namespace protocol {

class ExchangeGate {
 public:
  bool Busy() const { return depth_ > 0; }
  // Runs the action at once when the port is free, else queues it.
  void RunWhenIdle(std::function<void()> action);
  std::size_t Pending() const { return queue_.size(); }

  // Held for the lifetime of the object; nested holds are fine.
  class Hold {
   public:
    explicit Hold(ExchangeGate& gate);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ExchangeGate& gate_;
  };

 private:
  void Release();
  void Drain();

  int depth_ = 0;
  bool draining_ = false;
  std::deque<std::function<void()>> queue_;
};

}  // namespace protocol
