#pragma once
// Where the stored display block stands in the phone's reply to ReadBlockFrame.
#include <optional>

#include "protocol/Frames.h"

namespace protocol {

// Index of the first non-zero byte among reply bytes 0..29, or 30 when all are zero.
int BlockStart(const ReplyBuffer& reply);

// The 10 block bytes, 4 bytes after the first non-zero byte, when the read delivered
// them whole (bytesRead reaches past them); nothing otherwise, so a short or empty reply
// can never become a block that is later written back into the phone.
std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int bytesRead);

}  // namespace protocol
