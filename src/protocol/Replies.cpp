#include "protocol/Replies.h"

#include <algorithm>

namespace protocol {
namespace {

constexpr int kHeaderLength = 3;  // type, n, type XOR n

}  // namespace

std::optional<AnswerFrame> AnswerAt(std::span<const Byte> frame, const ReplyBuffer& reply,
                                    int got, int start, int atLeast) {
  got = std::clamp(got, 0, kReplyBufferSize);
  if (frame.size() < 4 || start < 0 || start + std::max(atLeast, 4) > got) return std::nullopt;
  const Byte type = reply[start];
  const Byte n = reply[start + 1];
  if (type != frame[0] || reply[start + 2] != (type ^ n) || reply[start + 3] != frame[3])
    return std::nullopt;
  const AnswerFrame answer{start, n + kHeaderLength};
  if (answer.length < atLeast) return std::nullopt;
  return answer;
}

bool AnswerCameWhole(std::span<const Byte> frame, const ReplyBuffer& reply, int got) {
  int start = 0;
  while (start < got && start < kReplyBufferSize && reply[start] == 0x00) ++start;
  const auto answer = AnswerAt(frame, reply, got, start);
  return answer && answer->start + answer->length <= got;
}

bool IsPhoneInfoAnswer(const ReplyBuffer& reply, int got) {
  return got >= kPhoneInfoReplyLength &&
         AnswerAt(PhoneInfoFrame, reply, got, 0, kPhoneInfoReplyLength).has_value();
}

}  // namespace protocol
