#pragma once
// Whether a reply is the phone's answer to the frame that was sent. The phone answers a
// service frame with a frame of its own: the same type, its length byte n, the header
// check type XOR n, and the command byte of the frame it answers (the frame's first
// payload byte), n + 3 bytes in all. Bytes of any other shape are no answer: a reply
// that came late to an earlier frame, a reply cut short, noise on the line.
#include <optional>
#include <span>

#include "protocol/Frames.h"

namespace protocol {

// Where the answer stands in the reply buffer and how long it says it is.
struct AnswerFrame {
  int start;   // index of its type byte
  int length;  // n + 3
};

// The answer to frame standing at reply[start], when its four leading bytes are those of
// an answer to frame and at least `atLeast` bytes of it lie within the got bytes read.
std::optional<AnswerFrame> AnswerAt(std::span<const Byte> frame, const ReplyBuffer& reply,
                                    int got, int start, int atLeast = 4);

// True when the exchange's read took the whole answer to frame and nothing else is owed:
// the reply (after leading 00 bytes, which the phone may send before a block) is an
// answer to frame and all its n + 3 bytes came. Anything else leaves bytes that may
// still be on their way, to be drained before the next frame.
bool AnswerCameWhole(std::span<const Byte> frame, const ReplyBuffer& reply, int got);

// The model reply proves itself: an answer to PhoneInfoFrame whose 16 bytes came and
// whose length holds the twelve text bytes.
bool IsPhoneInfoAnswer(const ReplyBuffer& reply, int got);

}  // namespace protocol
