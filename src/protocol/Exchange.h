#pragma once
// The send-wait-read pattern of the service mode, and the test of the ping's answer.
#include <cstdint>
#include <span>

#include "protocol/Frames.h"
#include "protocol/Pause.h"
#include "serial/TCommPort.h"

namespace protocol {

// Writes the frame (the port purges first, so no stale reply survives), pauses 100 ms in
// wait, then reads up to replyLength bytes into reply, which is cleared first. Returns
// how many reply bytes came. When the write fails, the pause and the read are skipped:
// no reply can come, and one message per failed exchange is enough.
int ExchangeFrame(TCommPort& port, std::span<const Byte> frame, ReplyBuffer& reply,
                  int replyLength, const Wait& wait = SleepUntil);

// True only if the five bytes of the phone's answer to the ping are the good answer.
bool IsGoodPingAnswer(const ReplyBuffer& reply);

inline constexpr std::chrono::milliseconds kExchangePause{100};

}  // namespace protocol
