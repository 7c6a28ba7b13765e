// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Replies.h"

#include <algorithm>

namespace protocol {
namespace {

constexpr int kHeaderLength = 3;  // type, n, type XOR n

}  // namespace

// The length returned is the one the frame claims and may run past got. Only the header and
// atLeast bytes are checked here, so callers that need the whole answer compare its end with got.
std::optional<AnswerFrame> AnswerAt(std::span<const Byte> frame, const ReplyBuffer& reply,
                                    int got, int start, int atLeast) {
  got = std::clamp(got, 0, kReplyBufferSize);
  // Even with a smaller atLeast, three bytes must be there before the header is read below.
  if (frame.empty() || start < 0 || start + std::max(atLeast, kHeaderLength) > got)
    return std::nullopt;
  const Byte type = reply[start];
  const Byte n = reply[start + 1];
  if (type != frame[0] || reply[start + 2] != (type ^ n)) return std::nullopt;
  const AnswerFrame answer{start, n + kHeaderLength};
  // With an atLeast of 16, n must be 13 or more: a shorter frame fails even when enough bytes
  // came.
  if (answer.length < atLeast) return std::nullopt;
  return answer;
}

int FirstNonZero(const ReplyBuffer& reply, int got) {
  got = std::clamp(got, 0, kReplyBufferSize);
  int start = 0;
  while (start < got && reply[start] == 0x00) ++start;
  return start;
}

int AnswerStart(std::span<const Byte> frame, const ReplyBuffer& reply, int got) {
  got = std::clamp(got, 0, kReplyBufferSize);
  int start = FirstNonZero(reply, got);
  // Waiting for type 14 with 00 02 02 00 14 AA read, start is 1, the check 02 XOR 02 is 00 and end
  // is 6, just past the late answer. A frame of the awaited type stops the walk, as does a wrong
  // check. Each pass moves at least three bytes on, so the loop ends.
  while (!frame.empty() && start + kHeaderLength <= got && reply[start] != frame[0] &&
         reply[start + 2] == (reply[start] ^ reply[start + 1])) {
    const int end = start + reply[start + 1] + kHeaderLength;
    if (end > got) break;  // cut short: no answer we could step over
    start = end;
    while (start < got && reply[start] == 0x00) ++start;
  }
  return start;
}

std::optional<AnswerFrame> WholeAnswer(std::span<const Byte> frame, const ReplyBuffer& reply,
                                       int got) {
  got = std::clamp(got, 0, kReplyBufferSize);  // a count past the buffer holds no more bytes
  const auto answer = AnswerAt(frame, reply, got, AnswerStart(frame, reply, got));
  if (!answer || answer->start + answer->length > got) return std::nullopt;
  return answer;
}

bool AnswerCameWhole(std::span<const Byte> frame, const ReplyBuffer& reply, int got) {
  return WholeAnswer(frame, reply, got).has_value();
}

int AnswerBytesOwed(std::span<const Byte> frame, const ReplyBuffer& reply, int got, int asked,
                    int chunk) {
  got = std::clamp(got, 0, kReplyBufferSize);
  const int room = kReplyBufferSize - got;
  const int start = AnswerStart(frame, reply, got);
  // Nothing but 00 bytes and late answers so far. More is asked for only if the last read was
  // filled; one that came up short means the line went quiet.
  if (start == got) return got > 0 && got >= asked ? std::min(chunk, room) : 0;
  // The header must have come to tell the length; a header cut short is waited for.
  if (got - start < kHeaderLength)
    return reply[start] == frame[0] ? std::min(kHeaderLength - (got - start), room) : 0;
  const auto answer = AnswerAt(frame, reply, got, start);
  if (!answer) return 0;
  // With the answer at 1, n = 2 and 4 bytes read, 1 + 5 - 4 leaves 2 owed. Bytes beyond the answer
  // make this negative, hence the lower bound.
  return std::clamp(answer->start + answer->length - got, 0, room);
}

bool IsPhoneInfoAnswer(const ReplyBuffer& reply, int got) {
  return got >= kPhoneInfoReplyLength &&
         AnswerAt(PhoneInfoFrame, reply, got, 0, kPhoneInfoReplyLength).has_value();
}

bool PhoneRestarted(std::span<const Byte> frame, const ReplyBuffer& reply, int got) {
  got = std::clamp(got, 0, kReplyBufferSize);
  // This test comes first because a whole answer may hold A0 in its payload.
  if (WholeAnswer(frame, reply, got)) return false;
  return std::find(reply.begin(), reply.begin() + got, kBootRomAnswer) != reply.begin() + got;
}

bool BootBlockTaken(std::span<const Byte> window) {
  return std::find(window.begin(), window.end(), kBootAccepted) != window.end();
}

}  // namespace protocol
