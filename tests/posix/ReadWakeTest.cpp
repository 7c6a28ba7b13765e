// SPDX-License-Identifier: GPL-3.0-or-later
// A read that the command line's interrupt must not wait for: the driver ends it as a
// time-out once the wake descriptor is readable, with what came so far.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "serial/SerialDriver.h"

namespace {

struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) path = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  int master = -1;
  std::string path;
};

struct Pipe {
  Pipe() { ok = ::pipe(fds) == 0; }
  ~Pipe() {
    if (ok) {
      ::close(fds[0]);
      ::close(fds[1]);
    }
  }
  int fds[2] = {-1, -1};
  bool ok = false;
};

// Without the wake these reads would wait a minute; a generous limit still tells.
constexpr auto kMinute = std::chrono::seconds(60);
constexpr auto kLimit = std::chrono::seconds(30);

}  // namespace

TEST(ReadWake, AReadEndsOnceTheWakeDescriptorIsReadable) {
  Pty pty;
  Pipe wake;
  ASSERT_FALSE(pty.path.empty());
  ASSERT_TRUE(wake.ok);
  serial::SerialDriver& driver = serial::PlatformDriver();
  auto device = driver.Open(pty.path);
  ASSERT_TRUE(device) << driver.LastError();
  const auto minute = static_cast<std::uint32_t>(std::chrono::milliseconds(kMinute).count());
  ASSERT_TRUE(device->SetTimeouts({0, 0, minute, 0, 0}));
  driver.WakeReadsOn(wake.fds[0]);

  // Bytes that came before the wake are still handed over.
  ASSERT_EQ(::write(pty.master, "\x02\x02", 2), 2);
  std::thread interrupt([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    [[maybe_unused]] const auto n = ::write(wake.fds[1], "x", 1);
  });
  std::uint8_t buffer[5];
  std::uint32_t got = 99;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = device->Read(buffer, sizeof buffer, got);
  const auto took = std::chrono::steady_clock::now() - start;
  interrupt.join();
  EXPECT_TRUE(ok) << "a woken read is no failure";
  EXPECT_EQ(got, 2u);
  EXPECT_LT(took, kLimit);

  // It stays woken: a later read does not wait either.
  EXPECT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);

  // Taken back, reads keep their time-outs again.
  driver.WakeReadsOn(-1);
  ASSERT_TRUE(device->SetTimeouts({0, 0, 50, 0, 0}));
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(device->Read(buffer, sizeof buffer, got));
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(40));
}
