// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The failures a bare port's calls returned: for the tests of the port and of the
// exchange, which sit beneath the session that turns them into messages (RecordingSeat
// takes those down).
#include <string>
#include <vector>

#include "serial/PortFailure.h"

class PortFailureLog {
 public:
  // Notes the failure a port call returned and hands its result on:
  // EXPECT_FALSE(reported(port.Open("COM9"))).
  template <class Result>
  Result operator()(Result result) {
    if (result.failure) failures.push_back(*result.failure);
    return result;
  }
  // The messages alone, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const auto& failure : failures) messages.push_back(failure.message);
    return messages;
  }
  void Clear() { failures.clear(); }

  std::vector<serial::PortFailure> failures;
};
