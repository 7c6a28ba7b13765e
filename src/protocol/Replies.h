// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What may be judged of each reply, and nothing more. A phone promises little of its
// answers: the ping's five bytes, where the model text stands, where the display block
// begins. Everything else it sends (the type and bytes of an acknowledgement, the header of
// the model answer, the filler around the block) is its own business, and a check on any
// of it would refuse right answers from a phone that fills them otherwise.
#include <optional>
#include <span>

#include "protocol/Frames.h"

namespace protocol {

// Which of the phone's promises an exchange's reply is read against.
enum class Answer {
  Ping,       // 02 02 00 14 AA, behind leading 00 bytes and whole earlier answers
  PhoneInfo,  // sixteen bytes: the model text in bytes 4..15, bytes 0..3 not examined
  Block,      // leading 00 bytes; the block 4 bytes after the first non-zero byte
  Ack,        // whether bytes came: any bytes, of any type, even all 00, are the reply
};

// Index of the first byte that is not 00 among the first got bytes (got when all are 00).
int FirstNonZero(const ReplyBuffer& reply, int got);

// The good ping answer stands behind any leading 00 bytes and whole answers the phone sent
// late to earlier frames (a consistent header, all its bytes come).
bool IsGoodPingAnswer(const ReplyBuffer& reply, int got);

// The model answer came whole: all sixteen bytes, whatever bytes 0..3 hold.
bool ModelAnswerCame(int got);

struct BlockAnswer {
  std::optional<DisplayBlock> block;  // the ten bytes 4 after the first non-zero byte
  // The answer proves its block by itself: a type-14 frame at the first non-zero byte
  // whose last payload byte, at the place its length byte gives and behind the block, is
  // the XOR of the payload bytes before it. Without it, two reads that agree prove it.
  bool checked = false;
};
BlockAnswer ReadBlockAnswer(const ReplyBuffer& reply, int got);

// How many more bytes the reply needs before it can be judged, once `asked` bytes were
// asked for and got came: the rest of a ping answer or block that leading 00 bytes (or
// late answers) pushed past the ask, and a block answer's check byte; `chunk` more while
// only 00 bytes filled the ask. 0 when nothing more is wanted. Never past the buffer.
int BytesOwed(Answer kind, const ReplyBuffer& reply, int got, int asked, int chunk);

// What the kind needs came: no byte of this answer is still on its way, as far as the
// promises tell. Anything else leaves bytes that may still come, to be drained before
// the next frame.
bool AnswerCameWhole(Answer kind, const ReplyBuffer& reply, int got, int asked);

// The boot ROM took the boot block: its A5 is among the bytes of the answer window,
// whatever came before it (leftover A0 bytes from the probe, noise).
bool BootBlockTaken(std::span<const Byte> window);

// How many of the first bytes of got are the echo of sent: a line that joins its send and
// receive wires gives back every byte written, ahead of any answer.
std::size_t EchoLength(std::span<const Byte> sent, std::span<const Byte> got);

}  // namespace protocol
