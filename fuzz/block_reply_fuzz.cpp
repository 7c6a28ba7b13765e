// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's answer to the block read, with any byte count the read may report, and the
// proof it gives of its block.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"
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

  // Nothing that the read did not deliver may be touched.
  ASAN_POISON_MEMORY_REGION(reply->data() + delivered, kReplyBufferSize - delivered);
  const int k = FirstNonZero(*reply, bytesRead);
  const BlockAnswer answer = ReadBlockAnswer(*reply, bytesRead);
  const int owed = BytesOwed(Answer::Block, *reply, bytesRead, kReadBlockReplyLength, 15);
  ASAN_UNPOISON_MEMORY_REGION(reply->data(), kReplyBufferSize);

  FUZZ_CHECK(k >= 0 && k <= delivered);
  for (int i = 0; i < k; ++i) FUZZ_CHECK((*reply)[i] == 0);
  if (k < delivered) FUZZ_CHECK((*reply)[k] != 0);
  FUZZ_CHECK(owed >= 0 && delivered + owed <= kReplyBufferSize);

  // The block is the ten bytes 4 after the first non-zero byte, whatever the bytes around
  // them hold, once they came; proven by itself only by a type-14 frame there whose last
  // payload byte, behind the block, checks the payload.
  FUZZ_CHECK(answer.block.has_value() == (k + 14 <= delivered));
  if (answer.block) {
    for (int i = 0; i < kDisplayBlockSize; ++i) FUZZ_CHECK((*answer.block)[i] == (*reply)[k + 4 + i]);
  } else {
    FUZZ_CHECK(!answer.checked);
  }
  if (answer.checked) {
    const int n = (*reply)[k + 1];
    FUZZ_CHECK((*reply)[k] == 0x14);
    FUZZ_CHECK(n >= 12 && k + n + 3 <= delivered);
    FUZZ_CHECK(XorOf(reply->data() + k + 3, n - 1) == (*reply)[k + 3 + n - 1]);
  }
  return 0;
}
