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
  DisplayBlock block{};
  std::copy_n(reply.begin() + k + 4, kDisplayBlockSize, block.begin());
  return block;
}

}  // namespace protocol
