// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A phone that varies every reply byte the program has no right to judge, anew for each
// reply, so that a program reading more than a phone promises fails in the tests and not
// at a bench with a phone nobody here wrote. What a phone does promise stays: the ping
// answer 02 02 00 14 AA (after a run of 00 bytes), the model text at bytes 4 to 15, and the
// ten block bytes 4 bytes after the first byte that is not 00. Everything else is drawn:
// the five bytes of every acknowledgement (any type, now and then five 00 bytes), bytes 0
// to 3 of the model answer, the first four bytes of the block answer and all that follows
// the block (so its check byte is mostly wrong, and two reads that agree prove it), and the
// runs of 00 bytes ahead of the ping and block answers. A seed makes a run repeatable.
#include <array>
#include <cstdint>
#include <random>

#include "PhoneReplies.h"

namespace vphone {

class Unpromised {
 public:
  explicit Unpromised(std::uint64_t seed) : seed_(seed), draw_(seed) {}
  // A seed of its own for a run that was given none.
  static std::uint64_t FreshSeed();
  std::uint64_t Seed() const { return seed_; }

  // The plain phone's answer to a frame of this kind, with its unpromised bytes drawn
  // anew. No answer stays none; an answer too short to hold what is promised of it (a cut
  // block answer) goes as it is.
  Bytes Vary(FrameKind kind, const Bytes& plain);

 private:
  Byte Next() { return static_cast<Byte>(draw_() & 0xFF); }
  // 0 to n - 1; the engine's raw output, so a seed plays the same on every system.
  int Below(int n) { return static_cast<int>(draw_() % static_cast<std::uint64_t>(n)); }
  Bytes Zeros(int most) { return Bytes(static_cast<std::size_t>(Below(most + 1)), 0x00); }

  std::uint64_t seed_;
  std::mt19937_64 draw_;
};

}  // namespace vphone
