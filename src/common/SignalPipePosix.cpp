// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SignalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace common {
namespace {

constexpr std::array<int, 3> kCaught{SIGINT, SIGTERM, SIGHUP};

// The write ends and the handling the signals had before: a signal handler can reach
// nothing but process-wide values. The living SignalPipe sets them and puts them back.
int pipeWrite = -1;
int wakeWrite = -1;
std::array<struct sigaction, kCaught.size()> previous{};

void OnSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const auto ignored = ::write(pipeWrite, &byte, 1);
  [[maybe_unused]] const auto ignoredWake = ::write(wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
  if (pipeWrite >= 0) throw std::logic_error("only one signal pipe may live at a time");
  int fds[2], wake[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("cannot make the pipe that signals write to");
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("cannot make the pipe that signals write to");
  }
  read_ = fds[0];
  pipeWrite = fds[1];
  wakeRead_ = wake[0];
  wakeWrite = wake[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a write under way as a signal comes must not fail. A poll is never
  // restarted, so a wait on the pipe still wakes.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCaught.size(); ++i) ::sigaction(kCaught[i], &action, &previous[i]);
}

SignalPipe::~SignalPipe() {
  for (std::size_t i = 0; i < kCaught.size(); ++i) ::sigaction(kCaught[i], &previous[i], nullptr);
  for (int fd : {read_, pipeWrite, wakeRead_, wakeWrite}) ::close(fd);
  pipeWrite = -1;
  wakeWrite = -1;
}

std::optional<int> SignalPipe::Take() {
  std::optional<int> first;
  unsigned char bytes[16];
  ssize_t n;
  while ((n = ::read(read_, bytes, sizeof bytes)) > 0)
    if (!first) first = bytes[0];
  return first;
}

}  // namespace common
