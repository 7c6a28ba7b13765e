// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared steps of the integration tests: the real TCommPort over the real POSIX driver,
// talking to a VirtualPhone on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "VirtualPhone.h"
#include "protocol/Frames.h"
#include "serial/TCommPort.h"

namespace phonelink {

using vphone::Bytes;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A phone whose boot ROM listens from the start.
inline vphone::PhoneConfig SwitchedOn() {
  vphone::PhoneConfig config;
  config.switchedOn = true;
  return config;
}

// The line of the service mode, 57600 8N2, and reads that end after totalMs.
inline void OpenServiceLine(TCommPort& port, const vphone::VirtualPhone& phone,
                            std::int32_t totalMs = 100) {
  ASSERT_TRUE(port.Open(phone.DevicePath()));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts({0, 0, static_cast<std::uint32_t>(totalMs), 0, 0}));
}

// Whether the port holds a device: an empty send writes nothing, and fails on a closed
// port. Asked of the port itself, so a ShownPort shows nothing for it.
inline bool HoldsDevice(TCommPort& port) {
  return !port.TCommPort::Send(std::span<const std::uint8_t>{}).failure;
}

// Through the Link's calls, so a ShownPort shows what fails.
inline std::int32_t WriteBytes(TCommPort& port, const Bytes& bytes) {
  return port.Send(bytes).count;
}

// Reads up to count bytes; the bytes that came.
inline Bytes ReadBytes(TCommPort& port, int count) {
  Bytes buffer(static_cast<std::size_t>(count));
  const auto got = port.Receive(buffer).count;
  buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
  return buffer;
}

// How long the call took.
template <class F>
milliseconds Timed(F&& call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Probe, boot block, then wait until the phone's service mode is up.
inline void BootIntoServiceMode(TCommPort& port, vphone::VirtualPhone& phone) {
  ASSERT_EQ(WriteBytes(port, {protocol::kProbeByte}), 1);
  ASSERT_EQ(ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  const Bytes boot(protocol::BootBlock.begin(), protocol::BootBlock.end());
  ASSERT_EQ(WriteBytes(port, boot), static_cast<std::int32_t>(boot.size()));
  ASSERT_EQ(ReadBytes(port, 1), Bytes{protocol::kBootAccepted});
  ASSERT_TRUE(phone.WaitUntil(
      [](const vphone::PhoneRecord& r) { return r.stage == vphone::Stage::ServiceMode; }));
}

}  // namespace phonelink
