// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

// Starts a program with posix_spawn and collects its end by polling waitpid. The methods share
// pid_, which is positive from a successful start until Wait has finished and -1 otherwise. That
// makes Signal do nothing on a child already reaped, and lets the destructor call Wait again at no
// cost.
extern char** environ;

namespace testproc {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           int input, int output, int error) {
  // Built before the child exists: a test may have threads, and posix_spawn does not run
  // our code between fork and exec.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    pid_ = pid;
  ::posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { Wait(); }

void ChildProcess::Signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

Exit ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return exit_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t ended = 0;
  while (true) {
    ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended < 0 && errno == EINTR) continue;
    if (ended != 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  // Settled before the kill below, whose waitpid also sets ended to pid_ and would make a killed
  // child look punctual.
  exit_.inTime = ended == pid_;
  if (ended == 0) {
    ::kill(pid_, SIGKILL);
    while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
  if (ended == pid_)
    exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The system may reuse the id once the child is reaped, so it must not be signalled again.
  pid_ = -1;
  return exit_;
}

}  // namespace testproc
