// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/BootHandshake.h"

#include <array>
#include <span>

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
