// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one write or read on the port did, in one result: how many bytes went or came, and
// whether the port failed on the way. A read that a time-out ended is no failure, however
// few bytes came; only a failed call tells a dead port from a quiet phone.
#include <cstdint>

namespace serial {

struct Transfer {
  std::int32_t count = 0;
  bool failed = false;
  bool operator==(const Transfer&) const = default;
};

}  // namespace serial
