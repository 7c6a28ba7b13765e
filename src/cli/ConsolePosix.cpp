// SPDX-License-Identifier: GPL-3.0-or-later
// The interrupts on POSIX: SIGINT, SIGTERM and SIGHUP write their number into a self-pipe,
// and every sleep polls that pipe beside its time-out (and standard input, for keys).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <thread>

#include "cli/Console.h"

namespace cli {
namespace {

// The write end of the self-pipe: all a signal handler may safely do is write a byte. It
// is process-wide because signal dispositions are.
int signalPipeWrite = -1;
// A second pipe that the same handler writes and nobody reads: once readable it stays
// so, and the serial driver's reads end at once instead of running out their time-outs.
int wakePipeWrite = -1;

constexpr std::array<int, 3> kCaught{SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const auto ignored = ::write(signalPipeWrite, &byte, 1);
  [[maybe_unused]] const auto ignoredWake = ::write(wakePipeWrite, &byte, 1);
  errno = saved;
}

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
  int pipeRead = -1;
  int wakeRead = -1;
  std::array<struct sigaction, kCaught.size()> previous{};
  struct sigaction previousPipe {};
  bool inputGone = false;  // standard input hung up: polling it would return at once forever
};

Console::Console() : os_(std::make_unique<Os>()) {
  if (signalPipeWrite >= 0) throw std::logic_error("only one Console may live at a time");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("cannot make the pipe that signals end sleeps on");
  os_->pipeRead = fds[0];
  signalPipeWrite = fds[1];
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    signalPipeWrite = -1;
    throw std::runtime_error("cannot make the pipe that signals end reads on");
  }
  os_->wakeRead = wake[0];
  wakePipeWrite = wake[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a status line written as a signal comes must not fail. A poll is
  // never restarted, so every sleep still wakes.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCaught.size(); ++i) ::sigaction(kCaught[i], &action, &os_->previous[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &os_->previousPipe);
}

Console::~Console() {
  for (std::size_t i = 0; i < kCaught.size(); ++i) ::sigaction(kCaught[i], &os_->previous[i], nullptr);
  ::sigaction(SIGPIPE, &os_->previousPipe, nullptr);
  ::close(signalPipeWrite);
  ::close(os_->pipeRead);
  ::close(wakePipeWrite);
  ::close(os_->wakeRead);
  signalPipeWrite = -1;
  wakePipeWrite = -1;
}

bool Console::Poll() {
  bool came = false;
  unsigned char bytes[16];
  ssize_t n;
  while ((n = ::read(os_->pipeRead, bytes, sizeof bytes)) > 0) {
    came = true;
    if (!caught_) caught_ = Interrupt{bytes[0], SignalName(bytes[0])};
  }
  return came;
}

Wake Console::Sleep(protocol::Clock::time_point deadline, bool input) {
  for (;;) {
    if (Poll()) return Wake::Interrupt;
    const int timeout = PollTimeout(deadline);
    if (timeout == 0) return Wake::Deadline;
    const bool watchInput = input && !os_->inputGone;
    pollfd fds[2] = {{os_->pipeRead, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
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

std::intptr_t Console::ReadWake() const { return os_->wakeRead; }

bool Console::ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool Console::InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void EndAsInterrupted(const Interrupt& interrupt) {
  // The caller (a shell running a loop, say) must see that the signal ended the tool, or
  // it goes on as if the tool had handled it; the exit status is 128 + the number as well.
  ::signal(interrupt.number, SIG_DFL);
  ::raise(interrupt.number);
}

}  // namespace cli
