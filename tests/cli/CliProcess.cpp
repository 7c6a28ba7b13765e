// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <utility>

namespace clitest {

// rfind with position 0 matches only at the start of a line, so progress such as "waiting for
// power on..." is left out. The lines come back without their newline.
std::vector<std::string> Ended::ErrorLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("phone-contrast-cli: ", 0) == 0) lines.push_back(line);
  return lines;
}

// A failure here marks the test failed and leaves child_ empty; Signal then does nothing and Wait
// returns code -1. O_CLOEXEC keeps the test's own pipe ends out of the started program.
CliProcess::CliProcess(const std::vector<std::string>& args, bool terminalInput, bool pipeInput) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (terminalInput) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::close(input);
    input = slave_;
  } else if (pipeInput) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    ::close(input);
    input = in[0];
    input_ = in[1];
  }
  // Once the child has its ends, the test must close its own copies of the write ends, or Wait
  // would never see the pipes end.
  child_.emplace(CLI_PROGRAM, args, input, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  // The terminal's slave side stays open for TerminalSettings, and the destructor closes it.
  if (!terminalInput) ::close(input);
  out_ = out[0];
  err_ = err[0];
}

CliProcess::~CliProcess() {
  // A tool the test left running (it failed before Wait) is no use any more.
  if (child_) child_->Signal(SIGKILL);
  child_.reset();
  for (int fd : {out_, err_, master_, slave_, input_})
    if (fd >= 0) ::close(fd);
}

void CliProcess::Signal(int number) const {
  if (child_) child_->Signal(number);
}

// Setting input_ to -1 makes a second call harmless and keeps the destructor from closing a
// descriptor number that may be in use again.
void CliProcess::CloseInput() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
}

// A short write fails the test, but ASSERT only returns from this method; the calling test goes
// on.
void CliProcess::Type(const std::string& keys) const {
  ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

termios CliProcess::TerminalSettings() const {
  termios settings{};
  ::tcgetattr(slave_, &settings);
  return settings;
}

// Collects both outputs until each pipe ends or the limit passes, then takes the exit status.
Ended CliProcess::Wait(std::chrono::seconds limit) {
  Ended ended;
  if (!child_) return ended;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Both pipes are read as the tool writes, so it never blocks on a full one.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* texts[2] = {&ended.out, &ended.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "phone-contrast-cli did not end within " << limit.count() << " s";
      child_->Signal(SIGKILL);
      break;
    }
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // Zero bytes or a read error ends this pipe; poll skips a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Both pipes closed: the tool has ended, or is about to.
  ended.code = child_->Wait().code;
  return ended;
}

Ended RunTool(const std::vector<std::string>& args) { return CliProcess(args).Wait(); }

}  // namespace clitest
