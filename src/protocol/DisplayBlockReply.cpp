// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/DisplayBlockReply.h"

#include <algorithm>

#include "protocol/Replies.h"

namespace protocol {

int BlockStart(const ReplyBuffer& reply) { return FirstNonZero(reply, kReadBlockReplyLength); }

BlockAnswer ReadBlockAnswer(const ReplyBuffer& reply, int got) {
  BlockAnswer result;
  constexpr int kThroughBlock = 4 + kDisplayBlockSize;  // header, command, the ten bytes
  const auto answer = WholeAnswer(ReadBlockFrame, reply, got);
  if (!answer || answer->length < kThroughBlock) return result;
  const Byte* frame = reply.data() + answer->start;
  std::copy_n(frame + 4, kDisplayBlockSize, result.block.begin());
  result.frame.assign(frame, frame + answer->length);
  // The check byte lies behind the ten block bytes: with none there, the last block byte
  // would be taken for one, and the answer would check itself by chance.
  const int payload = answer->length - 3;
  const bool checked = answer->length > kThroughBlock &&
                       XorOf(frame + 3, payload - 1) == frame[3 + payload - 1];
  result.proof = checked ? BlockProof::Checked : BlockProof::Unchecked;
  return result;
}

std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int got) {
  const BlockAnswer answer = ReadBlockAnswer(reply, got);
  if (answer.proof != BlockProof::Checked) return std::nullopt;
  return answer.block;
}

}  // namespace protocol
