// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneControl.h"

#include <winsock2.h>

#include <cstdlib>

#include "WineHost.h"

namespace windows_test {

// Two upper-case digits per byte with no separator, which is the form FromHex reads back. The byte
// 0x3F gives b >> 4 = 3 and b & 15 = 15, so "3F".
std::string Hex(const Bytes& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

Bytes FromHex(const std::string& text) {
  Bytes bytes;
  // Only whole pairs are read: "ABC" gives the one byte 0xAB, and text of fewer than two
  // characters gives none.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

PhoneControl::PhoneControl() {
  const std::string port = Environment("PC_PHONE_CONTROL");
  if (port.empty()) return;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  // Set before the connection is tried, so the destructor calls WSACleanup even when connecting
  // fails and socket_ stays kNoSocket.
  started_ = true;
  const SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(std::atoi(port.c_str())));
  if (connection == INVALID_SOCKET) return;
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(connection);
    return;
  }
  socket_ = connection;
}

PhoneControl::~PhoneControl() {
  if (Connected()) closesocket(static_cast<SOCKET>(socket_));
  if (started_) WSACleanup();
}

std::string PhoneControl::ComName() { return Environment("PC_PHONE_COM"); }

std::optional<std::string> PhoneControl::Order(const std::string& order) {
  const std::string line = order + "\n";
  if (send(static_cast<SOCKET>(socket_), line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) {
    lastError_ = "cannot send the order";
    return std::nullopt;
  }
  // A stream keeps no line borders: an answer may come in several pieces, or with the start of the
  // next one behind it. What follows the line end stays in pending_ for the next call.
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A bare "ok" gives an empty string, which is still a success and differs from nullopt. "ok
      // 12" gives "12".
      if (answer == "ok") return std::string();
      if (answer.rfind("ok ", 0) == 0) return answer.substr(3);
      lastError_ = answer;
      return std::nullopt;
    }
    char chunk[1024];
    const int n = recv(static_cast<SOCKET>(socket_), chunk, sizeof chunk, 0);
    if (n <= 0) {
      lastError_ = "the phone host hung up";
      return std::nullopt;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace windows_test
