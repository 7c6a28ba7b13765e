// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the stored display block stands in the phone's reply to ReadBlockFrame, and how
// far that reply proves it. A save writes the block back into the phone's EEPROM, so a
// block is taken only when proven: by the check byte of its answer, or, for a phone whose
// answers carry no valid check byte, by two reads that agree (the session's part).
#include <optional>
#include <vector>

#include "protocol/Frames.h"

namespace protocol {

// Index of the first non-zero byte among reply bytes 0..29, or 30 when all are zero.
int BlockStart(const ReplyBuffer& reply);

enum class BlockProof {
  None,       // no whole answer to the block read: no block at all
  Checked,    // a whole answer whose check byte is right: the block proves itself
  Unchecked,  // a whole answer whose check byte does not check out: a second read decides
};

struct BlockAnswer {
  BlockProof proof = BlockProof::None;
  DisplayBlock block{};             // 4 bytes after the first non-zero byte
  std::vector<Byte> frame;          // the answer from its type byte to its last byte
};

// The answer to the block read behind any number of leading 00 bytes: its type 14, its
// length byte n, the header check 14 XOR n; n covers the read's command byte and the ten
// block bytes; all n + 3 bytes came within the got bytes. It is Checked when, behind the
// ten block bytes, its last payload byte is the XOR of the payload bytes before it,
// whatever n is.
BlockAnswer ReadBlockAnswer(const ReplyBuffer& reply, int got);

// The block of an answer that proves itself by its check byte; nothing otherwise.
std::optional<DisplayBlock> BlockFromReply(const ReplyBuffer& reply, int got);

}  // namespace protocol
