// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test's side of the phone host (phonehost/PhoneHost.cpp): one order per line over a
// loopback socket. with-phone-host.sh puts the port in PC_PHONE_CONTROL and the COM port
// the phone sits behind in PC_PHONE_COM.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& bytes);
Bytes FromHex(const std::string& text);

class PhoneControl {
 public:
  // Connects when PC_PHONE_CONTROL is set.
  PhoneControl();
  ~PhoneControl();
  PhoneControl(const PhoneControl&) = delete;
  PhoneControl& operator=(const PhoneControl&) = delete;

  bool Connected() const { return socket_ != kNoSocket; }
  // The COM port the phone sits behind, e.g. "COM7".
  static std::string ComName();

  // Sends one order; the text after "ok" (without the blank), or nothing when the host
  // answered "error ..." (kept in LastError()).
  std::optional<std::string> Order(const std::string& order);
  const std::string& LastError() const { return lastError_; }

 private:
  static constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};  // INVALID_SOCKET
  bool started_ = false;
  std::uintptr_t socket_ = kNoSocket;
  std::string pending_;
  std::string lastError_;
};

}  // namespace windows_test
