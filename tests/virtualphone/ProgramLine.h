// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's end of a virtual phone's line, for tests that talk to the phone byte by byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "VirtualPhone.h"

namespace vphonetest {

using namespace std::chrono_literals;
using vphone::Bytes;
using vphone::Clock;

// Opens the device as the program does and reads it byte by byte.
class Line {
 public:
  explicit Line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
  ~Line() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Write(const Bytes& bytes) const {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until count bytes came or the limit passed.
  Bytes Read(std::size_t count, std::chrono::milliseconds limit = 10000ms) const {
    Bytes got;
    const auto deadline = Clock::now() + limit;
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      vphone::Byte buffer[256];
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  int fd_;
};

// The frames the program sends, as they go on the wire.
inline const Bytes kPing{0x02, 0x01, 0x03, 0x14};
inline const Bytes kPhoneInfo{0x0E, 0x01, 0x0F, 0x07};
inline const Bytes kReadBlock{0x14, 0x01, 0x15, 0x14};
inline const Bytes kWritePrepare{0x14, 0x01, 0x15, 0x11};
inline const Bytes kContrast30{0x05, 0x02, 0x07, 0x10, 0x30};
// The block 2A 0D 11 13 0A 03 00 FF 7F 1A with byte 0 made 30.
inline const Bytes kWriteBlock{0x14, 0x10, 0x04, 0x12, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0D,
                               0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A, 0xBE};

// A phone that is on, boots at once and holds the block 2A 0D 11 13 0A 03 00 FF 7F 1A.
inline vphone::PhoneConfig Phone() {
  vphone::PhoneConfig config;
  config.switchedOn = true;
  config.rawLine = true;
  config.bootDelay = 0ms;
  config.model = vphone::ModelBytes("S45");
  config.storedBlock = {0x2A, 0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
  return config;
}

// Takes the phone through the boot ROM into the service mode.
inline void Boot(const vphone::VirtualPhone& phone, const Line& line) {
  line.Write({0x55});
  ASSERT_EQ(line.Read(1), (Bytes{0xA0}));
  line.Write({0x01, 0x00, 0x00});  // one code byte, 00, its check byte
  ASSERT_EQ(line.Read(1), (Bytes{0xA5}));
  ASSERT_TRUE(phone.WaitUntil(
      [](const vphone::PhoneRecord& r) { return r.stage == vphone::Stage::ServiceMode; }));
}

// A phone and the program's line to it, for tests that boot it first.
struct PhoneOnLine {
  explicit PhoneOnLine(const vphone::PhoneConfig& config)
      : phone(config), line(phone.DevicePath()) {}
  void Boot() const {
    ASSERT_TRUE(line.ok());
    vphonetest::Boot(phone, line);
  }
  vphone::VirtualPhone phone;
  Line line;
};

}  // namespace vphonetest
