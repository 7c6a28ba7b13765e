// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unpromised.h"

#include <algorithm>

namespace vphone {
namespace {

// A read of the block answer asks for 30 bytes: the block stays within them.
constexpr std::size_t kBlockRead = 30;
// Six 00 bytes, four drawn bytes and the ten of the block make 20, so the block always ends within
// kBlockRead.
constexpr int kMostBlockZeros = 6;
constexpr int kMostPingZeros = 3;

}  // namespace

std::uint64_t Unpromised::FreshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// All draws come from one engine, so a seed repeats a run only if the same kinds are asked for in
// the same order. An empty answer draws nothing.
Bytes Unpromised::Vary(FrameKind kind, const Bytes& plain) {
  if (plain.empty()) return plain;
  switch (kind) {
    case FrameKind::Ping: {
      Bytes reply = Zeros(kMostPingZeros);
      reply.insert(reply.end(), plain.begin(), plain.end());
      return reply;
    }
    case FrameKind::PhoneInfo: {
      Bytes reply = plain;
      for (std::size_t i = 0; i < std::min<std::size_t>(4, reply.size()); ++i) reply[i] = Next();
      return reply;
    }
    case FrameKind::ReadBlock: {
      // With two 00 bytes ahead, k is 2 and the block is at 6 to 15. An answer of 00 bytes alone
      // gives k its full size and goes back as it is.
      const auto first = std::find_if(plain.begin(), plain.end(), [](Byte b) { return b != 0; });
      const auto k = static_cast<std::size_t>(first - plain.begin());
      if (plain.size() < k + 4 + protocol::kDisplayBlockSize) return plain;
      Bytes reply = Zeros(kMostBlockZeros);
      // Drawn from 1 to 255: a 00 here would count as one more leading zero and shift the block.
      reply.push_back(static_cast<Byte>(1 + Below(255)));  // the first byte that is not 00
      for (int i = 0; i < 3; ++i) reply.push_back(Next());
      reply.insert(reply.end(), plain.begin() + static_cast<long>(k + 4),
                   plain.begin() + static_cast<long>(k + 4 + protocol::kDisplayBlockSize));
      // After 20 bytes the tail is 0 to 10 long, after 14 it is 0 to 16.
      for (int tail = Below(static_cast<int>(kBlockRead - reply.size()) + 1); tail > 0; --tail)
        reply.push_back(Next());
      return reply;
    }
    case FrameKind::WritePrepare:
    case FrameKind::WriteBlock:
    case FrameKind::SetContrast: {
      if (Below(4) == 0) return Bytes(5, 0x00);
      Bytes reply;
      for (int i = 0; i < 5; ++i) reply.push_back(Next());
      return reply;
    }
    case FrameKind::ExitService:
    case FrameKind::Unknown:
      break;
  }
  return plain;
}

}  // namespace vphone
