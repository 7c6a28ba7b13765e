// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Exchange.h"

#include <algorithm>

namespace protocol {

namespace {
Exchanged Failed(Exchanged result, const serial::PortResult& why) {
  result.failure = why.FailureOr(serial::FailedCall::SetTimeouts);
  return result;
}
}  // namespace

Exchanged ExchangeFrame(serial::Link& port, std::span<const Byte> frame, ReplyBuffer& reply,
                        int replyLength, const Wait& wait, const ReadTimeouts& timeouts) {
  // A cleared buffer keeps a short reply from passing for a good one.
  reply.fill(0);
  Exchanged result;
  const serial::Transfer sent = port.Send(frame);
  result.sentWhole = !sent.failure && sent.count == static_cast<std::int32_t>(frame.size());
  result.failure = sent.failure;
  if (sent.failure) return result;
  wait(Clock::now() + kExchangePause);
  if (timeouts.beforeRead) {
    if (auto set = port.SetTimeouts(*timeouts.beforeRead); !set) return Failed(result, set);
  }
  replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
  const serial::Transfer got =
      port.Receive(std::span(reply.data(), static_cast<std::size_t>(replyLength)));
  result.count = got.count;
  result.failure = got.failure;
  if (got.failure) return result;
  if (timeouts.afterRead) {
    if (auto set = port.SetTimeouts(*timeouts.afterRead); !set) return Failed(result, set);
  }
  return result;
}

}  // namespace protocol
