// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exchange's rules, in one place below the session: what came late to the last frame
// is drained before the next goes out; an answer that leading 00 bytes pushed past the
// bytes asked for is read on; the echo of a line that gives back what it is sent is
// stepped over; and a phone in service mode that lets two exchanges in a row pass without
// a byte is taken for gone or restarted, and gets no further frame (a restarted boot ROM
// could take frames for code).
#include <cstdint>
#include <span>

#include "protocol/BootHandshake.h"
#include "protocol/Exchange.h"
#include "protocol/Frames.h"
#include "protocol/Pause.h"
#include "protocol/Replies.h"
#include "serial/Link.h"

namespace protocol {

// Draining what came late: each read waits 100 ms for more (the service mode's own gap
// between two bytes), and a line still busy after ten of them is left to the purge. The
// write limit is the service mode's.
inline constexpr serial::Timeouts kDrainTimeouts{0, 0, 100, 100, 100};
inline constexpr int kDrainTurns = 10;
// After an exchange in service mode that brought no byte at all, its answer may still be
// on its way: the drain's first read waits as long as a service answer may take (500 ms)
// for it, then ends 100 ms after its last byte, so that it never arrives as the next
// frame's answer.
inline constexpr serial::Timeouts kLateAnswerTimeouts{100, 0, 500, 100, 100};
// An answer that leading 00 bytes push past the bytes asked for is read on in pieces of
// this size while only 00 bytes come: the shortest block answer.
inline constexpr int kAnswerChunk = 15;
// Exchanges in a row without a byte, drains included, after which the phone is taken for
// gone.
inline constexpr int kSilentExchanges = 2;

class ServiceLink {
 public:
  explicit ServiceLink(serial::Link& link) : link_(link) {}

  // A new start on a freshly opened port: nothing is known of the line or the phone.
  void Begin();

  // The boot ROM's steps (BootHandshake.h), with the line's echo stepped over: an echoed
  // probe tells that the line echoes. Each probe after the first of a start looks first
  // for the last one's late answer.
  BootStep Probe();
  BootStep SendBootBlock();
  BootStep AwaitBootAnswer();

  // One exchange of service mode: the drain of what came late, the frame, the pause in
  // wait, the read of replyLength bytes (the echo ahead of them stepped over), the rest of
  // the answer as kind allows. The reply holds the phone's bytes from index 0. Nothing is
  // written once the phone is taken for gone: the result then says so and holds nothing.
  Exchanged Exchange(std::span<const Byte> frame, ReplyBuffer& reply, int replyLength,
                     Answer kind, const Wait& wait, const ReadTimeouts& timeouts = {});
  // A frame the phone does not answer (the exit frame): written, nothing read.
  serial::Transfer SendUnanswered(std::span<const Byte> frame);
  // Time-outs for every later read; the drain puts them back after its own.
  serial::PortResult SetTimeouts(const serial::Timeouts& timeouts);
  // The time-outs the exchanges read under now.
  const serial::Timeouts& Timeouts() const { return kept_; }

  // The phone's service mode answered: from now on silence counts.
  void CountSilence() { counting_ = true; }
  // Two exchanges in a row brought no byte since silence counts.
  bool PhoneSilent() const { return counting_ && silentRun_ >= kSilentExchanges; }
  bool Echoes() const { return echoes_; }

 private:
  // Reads until the line has been quiet for a read's time; heard: a byte came.
  serial::PortResult Drain(bool& heard);
  // Takes the echo of frame off the front of the reply.
  void StepOverEcho(std::span<const Byte> frame, ReplyBuffer& reply, Exchanged& got);
  void ReadRest(Answer kind, ReplyBuffer& reply, int replyLength, Exchanged& got);

  serial::Link& link_;
  serial::Timeouts kept_{};  // the time-outs the exchanges read under
  bool probed_ = false;      // a probe of this start went out
  bool echoes_ = false;
  bool dirty_ = false;       // the last answer did not come whole: bytes may still come
  bool lastSilent_ = false;  // and not a byte of it came
  bool counting_ = false;
  int silentRun_ = 0;
};

}  // namespace protocol
