#include "protocol/Exchange.h"

#include <algorithm>

namespace protocol {

serial::Transfer ExchangeFrame(TCommPort& port, std::span<const Byte> frame, ReplyBuffer& reply,
                               int replyLength, const Wait& wait, const ReadTimeouts& timeouts) {
  // A cleared buffer keeps a short reply from passing for a good one.
  reply.fill(0);
  if (port.Send(frame).failed) return {0, true};
  wait(Clock::now() + kExchangePause);
  if (timeouts.beforeRead && !port.SetTimeouts(*timeouts.beforeRead)) return {0, true};
  replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
  const serial::Transfer got =
      port.Receive(std::span(reply.data(), static_cast<std::size_t>(replyLength)));
  if (got.failed) return got;
  if (timeouts.afterRead && !port.SetTimeouts(*timeouts.afterRead)) return {got.count, true};
  return got;
}

bool IsGoodPingAnswer(const ReplyBuffer& reply) {
  return std::equal(kGoodPingAnswer.begin(), kGoodPingAnswer.end(), reply.begin());
}

}  // namespace protocol
