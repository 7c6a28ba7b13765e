// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's answer to the block read, with any byte count the read may report, and the
// proof it gives of its block.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"
#include "protocol/DisplayBlockReply.h"
#include "protocol/Replies.h"

using namespace protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int32_t bytesRead;
  std::memcpy(&bytesRead, data, 4);
  data += 4;
  size -= 4;

  // A cleared buffer of its own that the read filled with what it delivered.
  auto reply = std::make_unique<ReplyBuffer>();
  reply->fill(0);
  const int delivered = std::clamp(bytesRead, 0, kReplyBufferSize);
  std::memcpy(reply->data(), data, std::min<std::size_t>(size, static_cast<std::size_t>(delivered)));

  // The search for the first non-zero byte looks at bytes 0..29, delivered or not (they
  // were cleared); past them nothing that the read did not deliver may be touched.
  const int readable = std::max(delivered, kReadBlockReplyLength);
  ASAN_POISON_MEMORY_REGION(reply->data() + readable, kReplyBufferSize - readable);
  const int k = BlockStart(*reply);
  const BlockAnswer answer = ReadBlockAnswer(*reply, bytesRead);
  const auto block = BlockFromReply(*reply, bytesRead);
  ASAN_UNPOISON_MEMORY_REGION(reply->data(), kReplyBufferSize);

  FUZZ_CHECK(k >= 0 && k <= kReadBlockReplyLength);
  for (int i = 0; i < k; ++i) FUZZ_CHECK((*reply)[i] == 0);
  if (k < kReadBlockReplyLength) FUZZ_CHECK((*reply)[k] != 0);

  // A block only from a whole answer to the block read, behind its leading 00 bytes: type
  // 14, its length byte, the header check, all its bytes delivered; proven by itself only
  // when its last payload byte, behind the ten block bytes, checks the payload.
  FUZZ_CHECK(block.has_value() == (answer.proof == BlockProof::Checked));
  if (answer.proof != BlockProof::None) {
    const int start = AnswerStart(ReadBlockFrame, *reply, delivered);
    const int n = (*reply)[start + 1];
    FUZZ_CHECK((*reply)[start] == 0x14);
    FUZZ_CHECK((*reply)[start + 2] == (0x14 ^ n));
    FUZZ_CHECK(n >= 11 && start + n + 3 <= delivered);
    FUZZ_CHECK(static_cast<int>(answer.frame.size()) == n + 3);
    for (int i = 0; i < kDisplayBlockSize; ++i) FUZZ_CHECK(answer.block[i] == (*reply)[start + 4 + i]);
    if (answer.proof == BlockProof::Checked) {
      FUZZ_CHECK(n >= 12);
      FUZZ_CHECK(XorOf(reply->data() + start + 3, n - 1) == (*reply)[start + 3 + n - 1]);
    }
  }
  return 0;
}
