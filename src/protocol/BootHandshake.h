// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boot ROM's side of a start, one step at a time: the power-on probe, the boot block
// and the ROM's word that it took it. The caller decides between the steps (a cancel, a
// pause, the status line); each step only talks on the link.
#include <cstddef>
#include <optional>

#include "protocol/Frames.h"
#include "serial/Link.h"

namespace protocol {

// The boot ROM's answer window: at most this many bytes are looked through for its A5.
inline constexpr std::size_t kBootAnswerWindow = 32;

struct BootStep {
  bool done = false;  // the probe was answered (A0) / the boot block was taken (A5)
  std::optional<serial::PortFailure> failure;  // the port failed on the way, and why
  bool echoed = false;  // what was sent came back first: the line echoes
  static BootStep Failed(const serial::Transfer& transfer) { return {false, transfer.failure, false}; }
};

// One probe: 55 out, up to two bytes back under the time-outs in force; done when A0 came
// in either of them. The boot ROM never sends 55: one that comes first is the line's echo.
BootStep ProbeOnce(serial::Link& link);

// What came in since the last probe's read gave up, taken at once (nothing is waited
// for); done when an A0 is among it. A boot ROM answers a probe as soon as it hears one,
// but on a slow host the answer can arrive after the read's 100 ms: it still answers
// that probe, and the ROM, which now waits for the boot block, would take a further 55
// for the block's count byte. The time-outs in force afterwards are `restore`; a device
// that refuses the at-once ones is not looked at.
BootStep LateProbeAnswer(serial::Link& link, const serial::Timeouts& restore);

// The boot block, whole.
BootStep SendBootBlock(serial::Link& link);

// Reads the boot ROM's answer a byte at a time until its A5 comes or the line has been
// quiet for a read's time: leftover A0 bytes of the probe and noise may come first. The
// echo of the boot block, which holds A5 bytes of its own, is stepped over first.
BootStep AwaitBootAnswer(serial::Link& link);

}  // namespace protocol
