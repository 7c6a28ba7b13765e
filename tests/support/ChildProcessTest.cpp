// SPDX-License-Identifier: GPL-3.0-or-later
// The child-process helper's promise to every test that starts a program: a child that
// does not end is killed after the limit, and nothing is left behind, not even a zombie.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ChildProcess.h"

namespace {

using namespace std::chrono_literals;
using testproc::ChildProcess;

struct DevNull {
  int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ~DevNull() { ::close(fd); }
};

// No child of this process is left, running or unreaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(ChildProcess, EndsAsTheChildEndsOrIsKilledAtTheLimit) {
  DevNull null;
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    bool inTime;
  } cases[] = {
      {"ends by itself", {"-c", "exit 3"}, 3, true},
      {"ended by a signal", {"-c", "kill -TERM $$"}, 128 + SIGTERM, true},
      {"still running at the limit", {"-c", "exec sleep 60"}, 128 + SIGKILL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess child("/bin/sh", c.args, null.fd, null.fd, null.fd);
    ASSERT_TRUE(child.Started());
    const testproc::Exit exit = child.Wait(c.inTime ? 10s : 200ms);
    EXPECT_EQ(exit.code, c.code);
    EXPECT_EQ(exit.inTime, c.inTime);
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(ChildProcess, TheDestructorReapsAChildNobodyWaitedFor) {
  DevNull null;
  {
    ChildProcess child("/bin/sh", {"-c", "exit 0"}, null.fd, null.fd, null.fd);
    ASSERT_TRUE(child.Started());
  }
  EXPECT_TRUE(NoChildLeft());
  {
    ChildProcess child("/bin/sh", {"-c", "exec sleep 60"}, null.fd, null.fd, null.fd);
    child.Signal(SIGKILL);  // as a test that gives up on it does
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart) {
  DevNull null;
  ChildProcess child("/nonexistent/program", {}, null.fd, null.fd, null.fd);
  EXPECT_FALSE(child.Started());
  EXPECT_EQ(child.Wait().code, -1);
}

}  // namespace
