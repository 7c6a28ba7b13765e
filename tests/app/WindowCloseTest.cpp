// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of a window's close: the session first, the settings once, then the window;
// a close asked for again meanwhile starts nothing twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WindowClose.h"

namespace {

using Steps = std::vector<std::string>;

TEST(WindowClose, TheSessionThenTheSettingsOnceThenTheWindow) {
  const struct {
    const char* what;
    bool sessionIdle;  // the session lets go inside the asking call
    Steps events;      // "ask": the window is asked to close; "done": the session let go
    Steps steps;       // what the close did, in order
  } cases[] = {
      {"idle: the window goes at the first asking", true, {"ask", "ask"},
       {"let go", "store", "done: at once", "ask: go", "ask: go"}},
      // A start or an exchange runs: the session lets go later, beneath another event, and
      // the window is asked again.
      {"busy: askings meanwhile wait", false, {"ask", "ask", "done", "ask"},
       {"let go", "ask: stay", "ask: stay", "store", "done: ask again", "ask: go"}},
      {"busy: told twice, stored once", false, {"ask", "done", "done", "ask"},
       {"let go", "ask: stay", "store", "done: ask again", "done: ask again", "ask: go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app::WindowClose close;
    Steps steps;
    const auto done = [&] {
      const bool again = close.Done([&] { steps.push_back("store"); });
      steps.push_back(again ? "done: ask again" : "done: at once");
    };
    for (const std::string& event : c.events) {
      if (event == "done") {
        done();
        continue;
      }
      const bool go = close.Ask([&] {
        steps.push_back("let go");
        if (c.sessionIdle) done();
      });
      steps.push_back(go ? "ask: go" : "ask: stay");
      EXPECT_TRUE(close.Closing());
      EXPECT_EQ(close.Finished(), go);
    }
    EXPECT_EQ(steps, c.steps);
  }
}

}  // namespace
