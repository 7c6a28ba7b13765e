// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneReplies.h"

#include <algorithm>

namespace vphone {

// Sorts whole service frames by their type and command bytes and builds the bytes that answer
// them. Nothing here keeps state: the caller classifies a frame, then picks the reply builder and
// passes in what the answer needs. The lengths ClassifyFrame insists on let that caller index into
// contrast and write-block frames without checking again.
const char* FrameKindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::Ping: return "ping";
    case FrameKind::PhoneInfo: return "phone-info";
    case FrameKind::ReadBlock: return "read-block";
    case FrameKind::WritePrepare: return "write-prepare";
    case FrameKind::WriteBlock: return "write-block";
    case FrameKind::SetContrast: return "set-contrast";
    case FrameKind::ExitService: return "exit";
    case FrameKind::Unknown: return "unknown";
  }
  return "unknown";
}

FrameKind ClassifyFrame(const Bytes& frame) {
  // The command is the fourth byte, after type, n and their XOR, so a shorter frame names none.
  if (frame.size() < 4) return FrameKind::Unknown;
  const Byte type = frame[0];
  const Byte command = frame[3];
  if (type == 0x02 && command == 0x14) return FrameKind::Ping;
  if (type == 0x0E && command == 0x07) return FrameKind::PhoneInfo;
  if (type == 0x0E && command == 0x04) return FrameKind::ExitService;
  // Exactly five bytes, because the contrast value is read from frame[4] later.
  if (type == 0x05 && command == 0x10 && frame.size() == 5) return FrameKind::SetContrast;
  if (type == 0x14 && command == 0x14) return FrameKind::ReadBlock;
  if (type == 0x14 && command == 0x11) return FrameKind::WritePrepare;
  // 19 bytes are the three header bytes and a payload of 16; the block sits at 8..17 and the check
  // byte at 18.
  if (type == 0x14 && command == 0x12 && frame.size() == 19) return FrameKind::WriteBlock;
  return FrameKind::Unknown;
}

std::array<Byte, 12> ModelBytes(const std::string& text) {
  std::array<Byte, 12> bytes{};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), bytes.size()), bytes.begin());
  return bytes;
}

Bytes PhoneInfoReply(const std::array<Byte, 12>& model) {
  Bytes reply{0x0E, 0x0D, 0x03, 0x07};
  reply.insert(reply.end(), model.begin(), model.end());
  return reply;
}

Bytes ReadBlockReply(const protocol::DisplayBlock& block, int leadingZeros, const Bytes& extra) {
  Bytes reply(static_cast<std::size_t>(std::max(leadingZeros, 0)), 0x00);
  // n counts the command byte, the block, the extra bytes and the check byte.
  const auto n = static_cast<Byte>(2 + protocol::kDisplayBlockSize + extra.size());
  // Two extra bytes, for example, make n 2 + 10 + 2 = 0E and the third byte 14 ^ 0E = 1A.
  const Bytes header{0x14, n, static_cast<Byte>(0x14 ^ n), 0x14};
  reply.insert(reply.end(), header.begin(), header.end());
  reply.insert(reply.end(), block.begin(), block.end());
  reply.insert(reply.end(), extra.begin(), extra.end());
  // The XOR starts from the command byte 14 and is carried on through the extra bytes below, so
  // one check covers both parts.
  const Byte check = protocol::XorOf(block.data(), protocol::kDisplayBlockSize, 0x14);
  reply.push_back(protocol::XorOf(extra.data(), static_cast<int>(extra.size()), check));
  return reply;
}

Bytes Acknowledgement(Byte type, Byte command) {
  return {type, 0x02, static_cast<Byte>(type ^ 0x02), command, 0x00};
}

Bytes Refusal(Byte type, Byte command) {
  return {type, 0x02, static_cast<Byte>(type ^ 0x02), command, 0xFF};
}

bool WriteBlockCheckOk(const Bytes& frame) {
  if (frame.size() != 19) return false;
  // Covers the command byte through the last block byte, 3..17; the size test above keeps
  // frame[18] in range.
  return protocol::XorOf(frame.data() + 3, 15) == frame[18];
}

}  // namespace vphone
