// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the virtual phone makes of a service frame and what it answers: pure functions,
// kept apart from the pseudo-terminal so they read like the phone's rule book.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Frames.h"

namespace vphone {

using protocol::Byte;
using Bytes = std::vector<Byte>;

enum class FrameKind {
  Ping,
  PhoneInfo,
  ReadBlock,
  WritePrepare,
  WriteBlock,
  SetContrast,
  ExitService,
  Unknown,
};

const char* FrameKindName(FrameKind kind);

// Which command a whole frame (type, n, type XOR n, n payload bytes) carries.
FrameKind ClassifyFrame(const Bytes& frame);

// The model text as the twelve bytes of the info reply: cut at twelve, padded with 00.
std::array<Byte, 12> ModelBytes(const std::string& text);

// 0E 0D 03 07, then the twelve model bytes: 16 bytes, the model at 4..15.
Bytes PhoneInfoReply(const std::array<Byte, 12>& model);

// leadingZeros 00 bytes, 14 0C 18 14, the ten block bytes, the XOR check of the payload.
// Extra bytes go between the block and the check byte, n counting them, the check covering them.
Bytes ReadBlockReply(const protocol::DisplayBlock& block, int leadingZeros,
                     const Bytes& extra = {});

// The five bytes the service mode answers a command with that returns no data.
Bytes Acknowledgement(Byte type, Byte command);
// The same five with FF in place of the last 00: the command was not carried out.
Bytes Refusal(Byte type, Byte command);

// Whether a write-block frame's check byte matches its payload.
bool WriteBlockCheckOk(const Bytes& frame);

}  // namespace vphone
