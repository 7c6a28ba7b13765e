#include "protocol/DisplayBlockReply.h"

#include <algorithm>

#include "protocol/Replies.h"

namespace protocol {

int BlockStart(const ReplyBuffer& reply) {
  int k = 0;
  while (k < kReadBlockReplyLength && reply[k] == 0x00) ++k;
  return k;
}

std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int bytesRead) {
  const int k = BlockStart(reply);
  if (k >= kReadBlockReplyLength) return std::nullopt;
  constexpr int kThroughBlock = 4 + kDisplayBlockSize;  // header, command, the ten bytes
  const auto answer = AnswerAt(ReadBlockFrame, reply, bytesRead, k, kThroughBlock);
  if (!answer || bytesRead < std::min(k + answer->length, kReadBlockReplyLength))
    return std::nullopt;
  // An answer that holds the command, the ten bytes and one more byte is laid out as the
  // frame rule lays out a type-14 frame: that byte checks the payload before it, so a
  // byte changed on the line is caught. Longer answers carry more than the rule tells.
  constexpr int kCheckedLength = 3 + 1 + kDisplayBlockSize + 1;
  if (answer->length == kCheckedLength && k + kCheckedLength <= bytesRead &&
      XorOf(reply.data() + k + 3, kCheckedLength - 4) != reply[k + kCheckedLength - 1])
    return std::nullopt;
  DisplayBlock block{};
  std::copy_n(reply.begin() + k + 4, kDisplayBlockSize, block.begin());
  return block;
}

}  // namespace protocol
