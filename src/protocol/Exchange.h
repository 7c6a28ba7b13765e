// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The send-wait-read pattern of the service mode, and the test of the ping's answer.
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/Frames.h"
#include "protocol/Pause.h"
#include "serial/Link.h"

namespace protocol {

// Time-outs an exchange puts on the port around its read; none: the port keeps its own.
struct ReadTimeouts {
  std::optional<serial::Timeouts> beforeRead;  // after the pause, for this read only
  std::optional<serial::Timeouts> afterRead;   // what stays once the reply has been read
};

// What an exchange did: the reply's read, and whether the whole frame went out before it
// (a failed read after a whole write leaves a frame the phone may have acted on).
struct Exchanged : serial::Transfer {
  bool sentWhole = false;
  bool heard = false;  // the phone sent a byte in the exchange, its drain included
};

// Writes the frame (the port purges first, so no stale reply survives), pauses 100 ms in
// wait, applies timeouts.beforeRead, reads up to replyLength bytes into reply (cleared
// first), then applies timeouts.afterRead. Returns how many reply bytes came and whether
// the port failed, with the failure. After a failure the rest is skipped: no reply can
// come, and the caller has one failure to tell of.
Exchanged ExchangeFrame(serial::Link& port, std::span<const Byte> frame, ReplyBuffer& reply,
                               int replyLength, const Wait& wait = SleepUntil,
                               const ReadTimeouts& timeouts = {});

inline constexpr std::chrono::milliseconds kExchangePause{100};

}  // namespace protocol
