// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one write or read on the port did, in one result: how many bytes went or came, and
// the failure of the port on the way, when it failed. A read that a time-out ended is no
// failure, however few bytes came; only a failure tells a dead port from a quiet phone.
#include <cstdint>
#include <optional>
#include <utility>

#include "serial/PortFailure.h"

namespace serial {

struct Transfer {
  std::int32_t count = 0;
  std::optional<PortFailure> failure;  // set exactly when the port failed
  static Transfer Failed(PortFailure why) { return {0, std::move(why)}; }
  bool operator==(const Transfer&) const = default;
};

}  // namespace serial
