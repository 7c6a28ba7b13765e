// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a test's checks in a child process without root's rights, so that file rights
// deny it what they deny any user: CI runs as root, whom they never stop. The child runs
// as uid and gid 65534 with no supplementary groups; when this process is no root, the
// child keeps its rights, which are a user's already.
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace settings_test {

constexpr uid_t kTestUser = 65534;

// Makes path the unprivileged child's own (when this is root), so it may change its rights.
inline void HandOver(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kTestUser, kTestUser), 0) << path;
  }
}

// Runs body in the child. Failed checks are printed by the child as they happen and fail
// the test here.
inline void RunUnprivileged(const std::function<void()>& body) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kTestUser, kTestUser, kTestUser) != 0 ||
         ::setresuid(kTestUser, kTestUser, kTestUser) != 0)) {
      std::fprintf(stderr, "cannot drop root's rights\n");
      ::_exit(2);
    }
    // Nothing may leave the child but its exit: an exception reaching GoogleTest here
    // would let the child run the remaining tests too.
    int code = 0;
    try {
      body();
      code = testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the unprivileged child threw: %s\n", e.what());
      code = 3;
    } catch (...) {
      std::fprintf(stderr, "the unprivileged child threw\n");
      code = 3;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child died, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged child's checks failed (see above)";
}

}  // namespace settings_test
