#include "protocol/Exchange.h"

#include <algorithm>

#include "protocol/ExchangeGate.h"
#include "protocol/Pause.h"

namespace protocol {

int ExchangeFrame(TCommPort& port, std::span<const Byte> frame, ReplyBuffer& reply,
                  int replyLength) {
  ExchangeGate::Hold hold(PortGate());
  // A cleared buffer keeps a short reply from passing for a good one.
  reply.fill(0);
  const auto failures = port.FailureCount();
  port.Write(frame.data(), static_cast<std::int32_t>(frame.size()));
  // After a failed write no reply can come: one message per failed exchange is enough.
  if (port.FailureCount() != failures) return 0;
  PauseWithEvents(kExchangePauseMs);
  replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
  return port.Read(reply.data(), replyLength);
}

bool IsGoodPingAnswer(const ReplyBuffer& reply) {
  return std::equal(kGoodPingAnswer.begin(), kGoodPingAnswer.end(), reply.begin());
}

bool PollBootReady(TCommPort& port) {
  ReplyBuffer reply{};
  ExchangeFrame(port, PingFrame, reply, kPingReplyLength);
  return IsGoodPingAnswer(reply);
}

}  // namespace protocol
