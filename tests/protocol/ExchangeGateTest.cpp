// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "protocol/ExchangeGate.h"

using protocol::ExchangeGate;

TEST(ExchangeGate, RunsAtOnceWhenIdle) {
  ExchangeGate gate;
  int runs = 0;
  gate.RunWhenIdle([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(gate.Busy());
}

TEST(ExchangeGate, QueuedActionsRunInOrderWhenTheLastHoldEnds) {
  ExchangeGate gate;
  std::vector<std::string> log;
  {
    ExchangeGate::Hold outer(gate);
    {
      ExchangeGate::Hold inner(gate);
      // Ending the inner hold must not start this action, because the outer one still stands; the
      // empty log below proves it.
      gate.RunWhenIdle([&] { log.push_back("save"); });
    }
    EXPECT_TRUE(log.empty()) << "still held by the outer operation";
    gate.RunWhenIdle([&] { log.push_back("exit"); });
  }
  EXPECT_EQ(log, (std::vector<std::string>{"save", "exit"}));
  EXPECT_EQ(gate.Pending(), 0u);
}

TEST(ExchangeGate, AQueuedActionThatHoldsTheGateDoesNotLetTheNextOneOvertake) {
  ExchangeGate gate;
  std::vector<std::string> log;
  {
    ExchangeGate::Hold hold(gate);
    gate.RunWhenIdle([&] {
      // This hold lasts until the lambda returns, so the gate is busy when the reset is asked for,
      // and the reset is queued rather than run between the two log entries.
      ExchangeGate::Hold save(gate);
      log.push_back("save begins");
      gate.RunWhenIdle([&] { log.push_back("reset"); });  // clicked during the save
      log.push_back("save ends");
    });
    // Queued before the save starts, so it stands ahead of the reset, which joins the queue only
    // while the save runs.
    gate.RunWhenIdle([&] { log.push_back("exit"); });
  }
  EXPECT_EQ(log, (std::vector<std::string>{"save begins", "save ends", "exit", "reset"}));
}
