#include "protocol/Exchange.h"

#include <algorithm>

namespace protocol {

int ExchangeFrame(TCommPort& port, std::span<const Byte> frame, ReplyBuffer& reply,
                  int replyLength, const Wait& wait) {
  // A cleared buffer keeps a short reply from passing for a good one.
  reply.fill(0);
  const auto failures = port.FailureCount();
  port.Write(frame.data(), static_cast<std::int32_t>(frame.size()));
  if (port.FailureCount() != failures) return 0;
  wait(Clock::now() + kExchangePause);
  replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
  return port.Read(reply.data(), replyLength);
}

bool IsGoodPingAnswer(const ReplyBuffer& reply) {
  return std::equal(kGoodPingAnswer.begin(), kGoodPingAnswer.end(), reply.begin());
}

}  // namespace protocol
