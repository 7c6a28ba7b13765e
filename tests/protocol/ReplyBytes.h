// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply buffer as a read leaves it: the bytes that came, zero after them.
#include <algorithm>
#include <vector>

#include "protocol/Frames.h"

inline protocol::ReplyBuffer Buffer(const std::vector<protocol::Byte>& bytes) {
  protocol::ReplyBuffer reply{};
  std::copy(bytes.begin(), bytes.end(), reply.begin());
  return reply;
}
