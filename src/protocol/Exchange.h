#pragma once
// The send-wait-read pattern of the service mode, and the readiness check.
#include <cstdint>
#include <span>

#include "protocol/Frames.h"
#include "serial/TCommPort.h"

namespace protocol {

// Writes the frame (the port purges first, so no stale reply survives), pauses 100 ms
// with events, then reads up to replyLength bytes into reply, which is cleared first.
// Holds the port's gate throughout. Returns how many reply bytes came. When the write
// fails, the pause and the read are skipped.
int ExchangeFrame(TCommPort& port, std::span<const Byte> frame, ReplyBuffer& reply,
                  int replyLength);

// True only if the five bytes of the phone's answer to the ping are the good answer.
bool IsGoodPingAnswer(const ReplyBuffer& reply);

// Pings the service mode; true when it answered 02 02 00 14 AA.
bool PollBootReady(TCommPort& port);

inline constexpr std::uint32_t kExchangePauseMs = 100;

}  // namespace protocol
