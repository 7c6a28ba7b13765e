// SPDX-License-Identifier: GPL-3.0-or-later
// The signal pipe that both the window and the command-line tool end on: each signal it
// takes reaches its read end with its number, the wake end stays readable, one pipe at a
// time, and the signals' handling before it comes back at its end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "common/SignalPipe.h"

namespace {

// Generous: the signal comes from another thread, and a loaded machine may be slow.
constexpr int kLimitMs = 10000;

bool Readable(int fd, int limitMs = kLimitMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, limitMs) == 1 && (p.revents & POLLIN);
}

void (*HandlerOf(int number))(int) {
  struct sigaction now {};
  ::sigaction(number, nullptr, &now);
  return now.sa_handler;
}

void Ignored(int) {}

TEST(SignalPipe, EachSignalArrivesWithItsNumberAndWakesForEver) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    common::SignalPipe pipe;
    EXPECT_FALSE(pipe.Take().has_value());
    std::thread sender([number] { ::kill(::getpid(), number); });
    sender.join();
    ASSERT_TRUE(Readable(pipe.ReadEnd()));
    EXPECT_EQ(pipe.Take(), number);
    EXPECT_FALSE(pipe.Take().has_value()) << "taken once";
    EXPECT_TRUE(Readable(pipe.WakeEnd())) << "the wake end is never drained";
    EXPECT_TRUE(Readable(pipe.WakeEnd()));
  }
}

TEST(SignalPipe, TheFirstOfSeveralIsTheOneTaken) {
  common::SignalPipe pipe;
  ::raise(SIGTERM);
  ::raise(SIGHUP);
  ASSERT_TRUE(Readable(pipe.ReadEnd()));
  EXPECT_EQ(pipe.Take(), SIGTERM);
  EXPECT_FALSE(pipe.Take().has_value());
}

TEST(SignalPipe, OneAtATimeAndThePreviousHandlingComesBack) {
  struct sigaction own {};
  own.sa_handler = Ignored;
  sigemptyset(&own.sa_mask);
  struct sigaction before[3];
  const int numbers[] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) ::sigaction(numbers[i], &own, &before[i]);
  {
    common::SignalPipe pipe;
    for (const int number : numbers) EXPECT_NE(HandlerOf(number), &Ignored);
    EXPECT_THROW(common::SignalPipe second, std::logic_error);
  }
  for (const int number : numbers) EXPECT_EQ(HandlerOf(number), &Ignored) << number;
  EXPECT_NO_THROW(common::SignalPipe again) << "the first one's end frees the place";
  for (int i = 0; i < 3; ++i) ::sigaction(numbers[i], &before[i], nullptr);
}

}  // namespace
