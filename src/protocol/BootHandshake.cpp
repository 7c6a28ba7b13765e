// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/BootHandshake.h"

#include <algorithm>
#include <array>
#include <span>

#include "serial/TimeoutRules.h"

#include "protocol/Replies.h"

namespace protocol {

BootStep ProbeOnce(serial::Link& link) {
  const std::array<Byte, 1> probe{kProbeByte};
  if (auto sent = link.Send(probe); sent.failure) return BootStep::Failed(sent);
  std::array<Byte, 2> reply{};
  if (auto got = link.Receive(reply); got.failure) return BootStep::Failed(got);
  const bool echoed = reply[0] == kProbeByte;
  return {reply[0] == kBootRomAnswer || reply[1] == kBootRomAnswer, std::nullopt, echoed};
}

BootStep LateProbeAnswer(serial::Link& link, const serial::Timeouts& restore) {
  // What is already there, and nothing more: the probes' cadence stays as it is.
  serial::Timeouts atOnce = restore;
  atOnce.readInterval = serial::kMaxDword;
  atOnce.readTotalMultiplier = 0;
  atOnce.readTotalConstant = 0;
  // A device that refuses them is not looked at: its probes go on as before, and the
  // refusal of the probes' own time-outs was told already.
  if (!link.SetTimeouts(atOnce)) return {};
  bool answered = false;
  std::array<Byte, 16> came{};
  // A line that keeps bringing bytes is left to the next probe's purge.
  for (int turn = 0; turn < 4; ++turn) {
    const serial::Transfer got = link.Receive(came);
    if (got.failure) return BootStep::Failed(got);
    const auto bytes = std::span(came).first(static_cast<std::size_t>(got.count));
    answered = answered || std::find(bytes.begin(), bytes.end(), kBootRomAnswer) != bytes.end();
    if (answered || got.count < static_cast<std::int32_t>(came.size())) break;
  }
  // Probes read under these at-once time-outs would never wait for their answer.
  if (serial::PortResult set = link.SetTimeouts(restore); !set) {
    return {false, set.FailureOr(serial::FailedCall::SetTimeouts), false};
  }
  return {answered, std::nullopt, false};
}

BootStep SendBootBlock(serial::Link& link) {
  const serial::Transfer sent = link.Send(BootBlock);
  if (sent.failure) return BootStep::Failed(sent);
  return {true, std::nullopt, false};
}

BootStep AwaitBootAnswer(serial::Link& link) {
  std::array<Byte, kBootAnswerWindow> window{};
  std::size_t echoed = 0;  // bytes of the boot block's echo stepped over
  bool inEcho = true;      // the echo comes whole and first: a byte unlike it ends it
  for (std::size_t got = 0; got < window.size();) {
    const serial::Transfer read = link.Receive(std::span(window).subspan(got, 1));
    if (read.failure) return BootStep::Failed(read);
    if (read.count == 0) break;
    if (inEcho && echoed < BootBlock.size() && window[got] == BootBlock[echoed]) {
      ++echoed;
      continue;
    }
    inEcho = false;
    ++got;
    if (BootBlockTaken(std::span(window).first(got))) return {true, std::nullopt, echoed > 0};
  }
  return {false, std::nullopt, echoed > 0};
}

}  // namespace protocol
