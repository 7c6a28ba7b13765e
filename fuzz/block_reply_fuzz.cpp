// The phone's answer to the block read, with any byte count the read may report.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"
#include "protocol/DisplayBlockReply.h"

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
  const auto block = BlockFromReply(*reply, bytesRead);
  ASAN_UNPOISON_MEMORY_REGION(reply->data(), kReplyBufferSize);

  FUZZ_CHECK(k >= 0 && k <= kReadBlockReplyLength);
  for (int i = 0; i < k; ++i) FUZZ_CHECK((*reply)[i] == 0);
  if (k < kReadBlockReplyLength) FUZZ_CHECK((*reply)[k] != 0);

  // A block only when the count covers all ten of its bytes, and only from the phone's
  // answer to the block read: type 14, its length byte, the header check, command 14.
  const bool covered = k < kReadBlockReplyLength && bytesRead >= k + 4 + kDisplayBlockSize;
  if (block) {
    FUZZ_CHECK(covered);
    FUZZ_CHECK((*reply)[k] == 0x14 && (*reply)[k + 3] == 0x14);
    FUZZ_CHECK((*reply)[k + 2] == (0x14 ^ (*reply)[k + 1]));
    FUZZ_CHECK((*reply)[k + 1] >= 11);
  }
  if (block) {
    for (int i = 0; i < kDisplayBlockSize; ++i) FUZZ_CHECK((*block)[i] == (*reply)[k + 4 + i]);
  }
  return 0;
}
