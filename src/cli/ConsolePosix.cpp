// SPDX-License-Identifier: GPL-3.0-or-later
// The interrupts on POSIX: SIGINT, SIGTERM and SIGHUP come through the signal pipe, and
// every sleep polls it beside its time-out (and standard input, for keys).
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include "cli/Console.h"
#include "common/SignalPipe.h"

namespace cli {
namespace {

std::string SignalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "signal " + std::to_string(number);
}

// Whole milliseconds left, rounded up so that a sleep never ends before its deadline.
int PollTimeout(protocol::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - protocol::Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

struct Console::Os {
  common::SignalPipe signals;
  struct sigaction previousPipe {};
  bool inputGone = false;  // standard input hung up: polling it would return at once forever
};

// The signal pipe refuses a second Console while one lives: the signals are the process's.
Console::Console() : os_(std::make_unique<Os>()) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &os_->previousPipe);
}

Console::~Console() { ::sigaction(SIGPIPE, &os_->previousPipe, nullptr); }

bool Console::Poll() {
  const std::optional<int> number = os_->signals.Take();
  if (number && !caught_) caught_ = Interrupt{*number, SignalName(*number)};
  return number.has_value();
}

Wake Console::Sleep(protocol::Clock::time_point deadline, bool input) {
  for (;;) {
    if (Poll()) return Wake::Interrupt;
    const int timeout = PollTimeout(deadline);
    if (timeout == 0) return Wake::Deadline;
    const bool watchInput = input && !os_->inputGone;
    pollfd fds[2] = {{os_->signals.ReadEnd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int n = ::poll(fds, watchInput ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) {
      std::this_thread::sleep_until(deadline);  // cannot happen with valid descriptors
      return Wake::Deadline;
    }
    if (n <= 0 || !watchInput || fds[1].revents == 0) continue;
    if (fds[1].revents & POLLIN) return Wake::Input;
    os_->inputGone = true;  // hung up or closed: no key will come any more
  }
}

bool Console::InputEnded() {
  if (os_->inputGone) return true;
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return false;
  const bool stream = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  // A terminal only while it is ours to read: from the background a read would stop us.
  const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
  if (!stream && !terminal) return false;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || input.revents == 0) return false;
    char dropped[256];
    const ssize_t got = (input.revents & POLLIN) ? ::read(STDIN_FILENO, dropped, sizeof dropped) : 0;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got <= 0) {
      os_->inputGone = true;
      return true;
    }
  }
}

std::intptr_t Console::ReadWake() const { return os_->signals.WakeEnd(); }

bool Console::ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool Console::InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void EndAsInterrupted(const Interrupt& interrupt) {
  // The caller (a shell running a loop, say) must see that the signal ended the tool, or
  // it goes on as if the tool had handled it; the exit status is 128 + the number as well.
  ::signal(interrupt.number, SIG_DFL);
  ::raise(interrupt.number);
}

}  // namespace cli
