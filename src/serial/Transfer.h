// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one write or read on the port did, in one result: how many bytes went or came, and
// whether the port failed on the way. A read that a time-out ended is no failure, however
// few bytes came; only a failed call tells a dead port from a quiet phone. A failed
// transfer carries the failure the user is to be told of, when there is one.
#include <cstdint>
#include <optional>
#include <utility>

#include "serial/PortFailure.h"

namespace serial {

struct Transfer {
  Transfer() = default;
  Transfer(std::int32_t bytes, bool didFail, std::optional<PortFailure> why = std::nullopt)
      : count(bytes), failed(didFail), failure(std::move(why)) {}
  std::int32_t count = 0;
  bool failed = false;
  std::optional<PortFailure> failure;
  static Transfer Failed(std::optional<PortFailure> why) { return {0, true, std::move(why)}; }
  bool operator==(const Transfer&) const = default;
};

}  // namespace serial
