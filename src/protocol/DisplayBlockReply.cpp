#include "protocol/DisplayBlockReply.h"

namespace protocol {

int BlockStart(const ReplyBuffer& reply) {
  int k = 0;
  while (k < kReadBlockReplyLength && reply[k] == 0x00) ++k;
  return k;
}

std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int bytesRead) {
  const int k = BlockStart(reply);
  const int first = k + 4;
  if (k >= kReadBlockReplyLength || bytesRead < first + kDisplayBlockSize) return std::nullopt;
  DisplayBlock block{};
  for (int i = 0; i < kDisplayBlockSize; ++i) block[i] = reply[first + i];
  return block;
}

}  // namespace protocol
