// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitForEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vphone {
namespace {

int wakeWrite = -1;  // the write end of the pipe the signal handler wakes the wait on

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(wakeWrite, &byte, 1);
  errno = saved;
}

enum class Input { Stream, Terminal, Unread };

Input KindOfInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return Input::Unread;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return Input::Stream;
  if (::isatty(STDIN_FILENO)) return Input::Terminal;
  return Input::Unread;  // /dev/null or a file: their end says nothing about ending
}

// Only the foreground process group of the terminal it controls may read a terminal;
// anyone else would be stopped by SIGTTIN, or read what the shell was typed.
bool OwnsTerminal() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

}  // namespace

int WaitForEnd(const std::function<void()>& powerKey) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
  wakeWrite = wake[1];
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // A SIGINT ignored from the start stays ignored, as shells expect of what they start
  // in the background without job control: Ctrl-C at the terminal is not meant for it.
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  if (before.sa_handler != SIG_IGN) ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  if (powerKey) ::sigaction(SIGUSR1, &action, nullptr);
  // A read of the terminal from the background then fails with EIO instead of stopping
  // the process, for the moment between the check of the foreground and the read.
  std::signal(SIGTTIN, SIG_IGN);

  const Input input = KindOfInput();
  for (;;) {
    const bool readInput =
        input == Input::Stream || (input == Input::Terminal && OwnsTerminal());
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // In the background the terminal's owner may change (fg, bg): look again now and then.
    const int timeoutMs = input == Input::Terminal && !readInput ? 500 : -1;
    if (::poll(fds, readInput ? 2 : 1, timeoutMs) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (fds[0].revents & POLLIN) {
      char signal = 0;
      while (::read(wake[0], &signal, 1) == 1) {
        if (signal != SIGUSR1) return signal;
        powerKey();
      }
    }
    if (readInput && fds[1].revents != 0) {
      char buffer[256];
      const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0) return 0;
      // A line typed at its own terminal is the power key; what a pipe brings is not.
      if (got > 0 && input == Input::Terminal && powerKey) powerKey();
      // EIO while it is no longer the terminal's owner: moved to the background just
      // now, so the loop looks again. Any other failure ends the wait as an end would.
      if (got < 0 && errno != EINTR && errno != EAGAIN && !(errno == EIO && !OwnsTerminal()))
        return 0;
    }
  }
}

void EndAsSignalled(int signal) {
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace vphone
