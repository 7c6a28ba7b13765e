// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a reply is the phone's answer to the frame that was sent. The phone answers a
// service frame with a frame of its own: the same type, its length byte n and the header
// check type XOR n, n + 3 bytes in all. That is all the frame rule promises of an answer
// (type-14 frames add a check byte, see DisplayBlockReply.h): what its first payload byte
// holds is the phone's business, and a check on it would refuse right answers. Bytes of
// another shape are no answer: a reply that came late to an earlier frame, a reply cut
// short, noise on the line.
#include <optional>
#include <span>

#include "protocol/Frames.h"

namespace protocol {

// Where the answer stands in the reply buffer and how long it says it is.
struct AnswerFrame {
  int start;   // index of its type byte
  int length;  // n + 3
};

// The answer to frame standing at reply[start], when its three header bytes are those of
// an answer to frame and at least `atLeast` bytes of it lie within the got bytes read.
std::optional<AnswerFrame> AnswerAt(std::span<const Byte> frame, const ReplyBuffer& reply,
                                    int got, int start, int atLeast = 3);

// Index of the first byte that is not 00 among the first got bytes (got when all are 00):
// the phone may send 00 bytes ahead of an answer.
int FirstNonZero(const ReplyBuffer& reply, int got);

// Where the answer to frame may begin: past leading 00 bytes and past whole answers to
// other frames (a type other than frame's, a right header check, all their bytes come),
// which a phone that answers in order, but late, sends ahead of it.
int AnswerStart(std::span<const Byte> frame, const ReplyBuffer& reply, int got);

// The answer to frame behind any leading 00 bytes and late answers to other frames, when
// all its n + 3 bytes came.
std::optional<AnswerFrame> WholeAnswer(std::span<const Byte> frame, const ReplyBuffer& reply,
                                       int got);

// True when the exchange's read took the whole answer to frame and nothing else is owed.
// Anything else leaves bytes that may still be on their way, to be drained before the
// next frame.
bool AnswerCameWhole(std::span<const Byte> frame, const ReplyBuffer& reply, int got);

// How many more bytes the answer to frame needs to be whole, as far as its length byte
// tells, once `asked` bytes were asked for and got came: 0 when it is whole or is no
// answer at all; `chunk` more while only 00 bytes and late answers to other frames came
// and they filled what was asked (the answer is still behind them). Never more than the
// reply buffer holds.
int AnswerBytesOwed(std::span<const Byte> frame, const ReplyBuffer& reply, int got, int asked,
                    int chunk);

// The model reply proves itself: a whole answer to PhoneInfoFrame, at the start of the
// reply, whose length holds the twelve text bytes.
bool IsPhoneInfoAnswer(const ReplyBuffer& reply, int got);

// The boot ROM's greeting (A0) is among the got bytes of a reply that is no answer: the
// phone has restarted and no longer hears service frames.
bool PhoneRestarted(std::span<const Byte> frame, const ReplyBuffer& reply, int got);

// The boot ROM took the boot block: its A5 is among the bytes of the answer window,
// whatever came before it (leftover A0 bytes from the probe, noise).
bool BootBlockTaken(std::span<const Byte> window);

}  // namespace protocol
