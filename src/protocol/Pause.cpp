#include "protocol/Pause.h"

#include <thread>
#include <utility>

namespace protocol {
namespace {

void SleepUntil(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }

WaitHook& Hook() {
  static WaitHook hook = SleepUntil;
  return hook;
}

}  // namespace

void PauseWithEvents(std::uint32_t ms) { WaitUntil(Clock::now() + std::chrono::milliseconds(ms)); }

void WaitUntil(Clock::time_point deadline) { Hook()(deadline); }

WaitHook SetWaitHook(WaitHook hook) {
  if (!hook) hook = SleepUntil;
  return std::exchange(Hook(), std::move(hook));
}

}  // namespace protocol
