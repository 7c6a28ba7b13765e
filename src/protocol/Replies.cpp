// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Replies.h"

#include <algorithm>

namespace protocol {
namespace {

constexpr int kHeaderLength = 3;                              // type, n, type XOR n
constexpr int kBlockOffset = 4;                               // first non-zero byte to block
constexpr int kThroughBlock = kBlockOffset + kDisplayBlockSize;  // bytes up to the block's end

int Clamp(int got) { return std::clamp(got, 0, kReplyBufferSize); }

// Where the ping answer may stand: past 00 bytes and whole frames of a consistent header,
// which a phone that answers in order, but late, sends ahead of it.
int PingAnswerStart(const ReplyBuffer& reply, int got) {
  int start = FirstNonZero(reply, got);
  while (start + kHeaderLength <= got &&
         !std::equal(kGoodPingAnswer.begin(), kGoodPingAnswer.begin() + kHeaderLength,
                     reply.begin() + start) &&
         reply[start + 2] == (reply[start] ^ reply[start + 1])) {
    const int end = start + reply[start + 1] + kHeaderLength;
    if (end > got) break;  // cut short: nothing to step over yet
    start = end;
    while (start < got && reply[start] == 0x00) ++start;
  }
  return start;
}

// The end of the type-14 frame whose check byte would prove the block: behind the block,
// within the buffer. Nothing when the first non-zero byte is no such frame's type.
std::optional<int> CheckedFrameEnd(const ReplyBuffer& reply, int got, int k) {
  if (k + 2 > got || reply[k] != 0x14) return std::nullopt;
  const int end = k + kHeaderLength + reply[k + 1];
  if (end <= k + kThroughBlock || end > kReplyBufferSize) return std::nullopt;
  return end;
}

}  // namespace

int FirstNonZero(const ReplyBuffer& reply, int got) {
  got = Clamp(got);
  int start = 0;
  while (start < got && reply[start] == 0x00) ++start;
  return start;
}

bool IsGoodPingAnswer(const ReplyBuffer& reply, int got) {
  got = Clamp(got);
  const int start = PingAnswerStart(reply, got);
  const int size = static_cast<int>(kGoodPingAnswer.size());
  return start + size <= got &&
         std::equal(kGoodPingAnswer.begin(), kGoodPingAnswer.end(), reply.begin() + start);
}

bool ModelAnswerCame(int got) { return got >= kPhoneInfoReplyLength; }

BlockAnswer ReadBlockAnswer(const ReplyBuffer& reply, int got) {
  got = Clamp(got);
  BlockAnswer answer;
  const int k = FirstNonZero(reply, got);
  if (k + kThroughBlock > got) return answer;
  DisplayBlock block{};
  std::copy_n(reply.begin() + k + kBlockOffset, kDisplayBlockSize, block.begin());
  answer.block = block;
  if (const auto end = CheckedFrameEnd(reply, got, k); end && *end <= got) {
    const int payload = *end - (k + kHeaderLength);
    answer.checked = XorOf(reply.data() + k + kHeaderLength, payload - 1) == reply[*end - 1];
  }
  return answer;
}

int BytesOwed(Answer kind, const ReplyBuffer& reply, int got, int asked, int chunk) {
  got = Clamp(got);
  const int room = kReplyBufferSize - got;
  const auto owe = [&](int needed) { return std::clamp(needed - got, 0, room); };
  switch (kind) {
    case Answer::Ping: {
      if (IsGoodPingAnswer(reply, got)) return 0;
      const int start = PingAnswerStart(reply, got);
      const int size = static_cast<int>(kGoodPingAnswer.size());
      if (start == got) return got > 0 && got >= asked ? std::min(chunk, room) : 0;
      // Only the beginning of the good answer is worth waiting for.
      const int came = got - start;
      if (came >= size || !std::equal(reply.begin() + start, reply.begin() + got,
                                      kGoodPingAnswer.begin()))
        return 0;
      return owe(start + size);
    }
    case Answer::Block: {
      const int k = FirstNonZero(reply, got);
      if (k == got) return got > 0 && got >= asked ? std::min(chunk, room) : 0;
      int needed = k + kThroughBlock;
      if (const auto end = CheckedFrameEnd(reply, got, k)) needed = std::max(needed, *end);
      return owe(needed);
    }
    case Answer::PhoneInfo:
    case Answer::Ack:
      return 0;
  }
  return 0;
}

bool AnswerCameWhole(Answer kind, const ReplyBuffer& reply, int got, int asked) {
  switch (kind) {
    case Answer::Ping:
      return IsGoodPingAnswer(reply, got);
    case Answer::PhoneInfo:
      return ModelAnswerCame(got);
    case Answer::Block:
      return ReadBlockAnswer(reply, got).block.has_value() &&
             BytesOwed(kind, reply, got, asked, 1) == 0;
    case Answer::Ack:
      return got >= asked;
  }
  return false;
}

bool BootBlockTaken(std::span<const Byte> window) {
  return std::find(window.begin(), window.end(), kBootAccepted) != window.end();
}

std::size_t EchoLength(std::span<const Byte> sent, std::span<const Byte> got) {
  const auto mismatch = std::mismatch(sent.begin(), sent.end(), got.begin(), got.end());
  return static_cast<std::size_t>(mismatch.first - sent.begin());
}

}  // namespace protocol
