#pragma once
// Where the stored display block stands in the phone's reply to ReadBlockFrame.
#include <optional>

#include "protocol/Frames.h"

namespace protocol {

// Index of the first non-zero byte among reply bytes 0..29, or 30 when all are zero.
int BlockStart(const ReplyBuffer& reply);

// The 10 block bytes, 4 bytes after the first non-zero byte, when the reply proves itself
// the phone's answer to the block read: it begins there with the read's own type 14, its
// length byte n, the header check 14 XOR n and the read command 14; n covers the ten
// bytes; and the answer came whole, as far as the 30 bytes asked for reach. Nothing
// otherwise: a short, shifted or foreign reply never becomes a block that a save would
// write back into the phone.
std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int bytesRead);

}  // namespace protocol
