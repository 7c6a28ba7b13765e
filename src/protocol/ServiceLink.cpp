// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ServiceLink.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace protocol {

void ServiceLink::Begin() {
  probed_ = false;
  echoes_ = false;
  dirty_ = false;
  lastSilent_ = false;
  counting_ = false;
  silentRun_ = 0;
}

BootStep ServiceLink::Probe() {
  if (probed_) {
    const BootStep late = LateProbeAnswer(link_, kept_);
    if (late.failure || late.done) return late;
  }
  probed_ = true;
  const BootStep probe = ProbeOnce(link_);
  if (probe.echoed) echoes_ = true;
  return probe;
}

BootStep ServiceLink::SendBootBlock() { return protocol::SendBootBlock(link_); }

BootStep ServiceLink::AwaitBootAnswer() {
  const BootStep answer = protocol::AwaitBootAnswer(link_);
  if (answer.echoed) echoes_ = true;
  return answer;
}

serial::PortResult ServiceLink::SetTimeouts(const serial::Timeouts& timeouts) {
  kept_ = timeouts;
  return link_.SetTimeouts(timeouts);
}

serial::Transfer ServiceLink::SendUnanswered(std::span<const Byte> frame) {
  return link_.Send(frame);
}

Exchanged ServiceLink::Exchange(std::span<const Byte> frame, ReplyBuffer& reply, int replyLength,
                                Answer kind, const Wait& wait, const ReadTimeouts& timeouts) {
  reply.fill(0);
  if (PhoneSilent()) return {};
  bool heard = false;
  if (serial::PortResult drained = Drain(heard); !drained) {
    Exchanged failed;
    failed.failure = drained.FailureOr(serial::FailedCall::SetTimeouts);
    return failed;
  }
  replyLength = std::clamp(replyLength, 0, kReplyBufferSize);
  // On an echoing line the frame comes back first: it is asked for with the answer.
  const int echo = echoes_ ? static_cast<int>(frame.size()) : 0;
  // The rest of the answer is read under the read's own time-outs: those that stay come
  // once it is all in.
  Exchanged got = ExchangeFrame(link_, frame, reply, std::min(replyLength + echo, kReplyBufferSize),
                                wait, {timeouts.beforeRead, std::nullopt});
  if (!got.failure && echoes_) StepOverEcho(frame, reply, got);
  if (!got.failure) ReadRest(kind, reply, replyLength, got);
  if (!got.failure && timeouts.afterRead) {
    kept_ = *timeouts.afterRead;
    if (serial::PortResult set = link_.SetTimeouts(*timeouts.afterRead); !set) {
      got.failure = set.FailureOr(serial::FailedCall::SetTimeouts);
    }
  }
  heard = heard || got.count > 0;
  got.heard = heard;
  if (got.failure) return got;  // a failed port is no silent phone
  // After a read that did not take the whole answer, the rest may still be on its way.
  dirty_ = !AnswerCameWhole(kind, reply, got.count, replyLength);
  lastSilent_ = got.count == 0;
  if (counting_) silentRun_ = heard ? 0 : silentRun_ + 1;
  return got;
}

void ServiceLink::StepOverEcho(std::span<const Byte> frame, ReplyBuffer& reply, Exchanged& got) {
  const auto came = std::span<const Byte>(reply.data(), static_cast<std::size_t>(got.count));
  // Only the whole frame given back is an echo; a reply that merely begins like it is the
  // phone's.
  if (EchoLength(frame, came) != frame.size()) return;
  const int echo = static_cast<int>(frame.size());
  std::memmove(reply.data(), reply.data() + echo, static_cast<std::size_t>(got.count - echo));
  std::fill(reply.begin() + (got.count - echo), reply.begin() + got.count, Byte{0});
  got.count -= echo;
}

// The rest of an answer that the first read did not take whole: as much as the answer
// still needs, under the time-outs in force, until it is there or the line goes quiet.
void ServiceLink::ReadRest(Answer kind, ReplyBuffer& reply, int replyLength, Exchanged& got) {
  int asked = replyLength;
  const int chunk = std::min(replyLength, kAnswerChunk);
  while (!got.failure) {
    const int owed = BytesOwed(kind, reply, got.count, asked, chunk);
    if (owed <= 0) break;
    const serial::Transfer more = link_.Receive(std::span(reply).subspan(
        static_cast<std::size_t>(got.count), static_cast<std::size_t>(owed)));
    got.failure = more.failure;
    got.count += more.count;
    if (more.count < owed) break;  // the line went quiet
    asked = got.count;
  }
}

// Bytes that came too late for the read that waited for them belong to that exchange,
// never to the next: the line is read until it has been quiet for a while (bounded, so a
// babbling line cannot hold the session), and the next frame's write purges what came.
serial::PortResult ServiceLink::Drain(bool& heard) {
  if (!dirty_) return {};
  dirty_ = false;
  // A phone still booting sends nothing to wait for; one in service mode answers late.
  const bool awaitLate = std::exchange(lastSilent_, false) && counting_;
  if (serial::PortResult set = link_.SetTimeouts(awaitLate ? kLateAnswerTimeouts : kDrainTimeouts); !set)
    return set;
  ReplyBuffer scrap{};
  for (int turn = 0; turn < kDrainTurns; ++turn) {
    serial::Transfer got = link_.Receive(scrap);
    if (got.failure) return serial::PortResult::Failed(std::move(*got.failure));
    if (got.count == 0) break;
    heard = true;
    if (turn == 0 && awaitLate) {
      if (serial::PortResult set = link_.SetTimeouts(kDrainTimeouts); !set) return set;
    }
  }
  return link_.SetTimeouts(kept_);  // the exchange's own time-outs again
}

}  // namespace protocol
