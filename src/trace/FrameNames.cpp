// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/FrameNames.h"

#include <algorithm>

#include "protocol/Frames.h"

namespace trace {
namespace {

using protocol::Byte;

// Puts a name to a frame by comparing its raw bytes with the known frames. Is demands the same
// length and content, while Starts checks the total size and the fixed leading bytes. FrameName
// returns the first match, or an empty text.
template <std::size_t N>
bool Is(std::span<const Byte> bytes, const std::array<Byte, N>& frame) {
  return std::equal(bytes.begin(), bytes.end(), frame.begin(), frame.end());
}

// A frame of a type whose payload varies: its type, length and header check.
bool Starts(std::span<const Byte> bytes, std::initializer_list<Byte> head, std::size_t size) {
  // The size is tested first, so the comparison cannot run past bytes as long as head is no longer
  // than size.
  return bytes.size() == size && std::equal(head.begin(), head.end(), bytes.begin());
}

}  // namespace

std::string FrameName(std::span<const Byte> bytes) {
  if (bytes.size() == 1 && bytes[0] == protocol::kProbeByte) return "probe";
  if (Is(bytes, protocol::BootBlock)) return "boot block";
  if (Is(bytes, protocol::PingFrame)) return "ping";
  if (Is(bytes, protocol::PhoneInfoFrame)) return "phone info";
  if (Is(bytes, protocol::ReadBlockFrame)) return "read block";
  if (Is(bytes, protocol::WritePrepareFrame)) return "write prepare";
  if (Is(bytes, protocol::ExitServiceFrame)) return "exit service";
  if (Starts(bytes, {0x05, 0x02, 0x07, 0x10}, 5)) return "set contrast";
  // 8 fixed bytes of 19; the other 11 may hold anything.
  if (Starts(bytes, {0x14, 0x10, 0x04, 0x12, 0x8F, 0x13, 0x00, 0x00}, 19)) return "write block";
  return {};
}

}  // namespace trace
