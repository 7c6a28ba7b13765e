// SPDX-License-Identifier: GPL-3.0-or-later
// The session's moves from stage to stage, every stage against every event: the few
// moves a stage expects, and that anything else leaves it where it is.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "session/SessionStage.h"

namespace {

using session::Stage;
using E = session::StageEvent;

constexpr Stage kStages[] = {Stage::Idle,         Stage::Opening,   Stage::Probing,
                             Stage::Booting,      Stage::WaitingForService,
                             Stage::Identifying,  Stage::ReadingBlock, Stage::InService,
                             Stage::Saving,       Stage::Leaving,   Stage::BootRefused,
                             Stage::Closed};
constexpr E kEvents[] = {E::Start,     E::OpenFailed,      E::Opened,     E::PoweredOn,
                         E::BootTaken, E::BootRefused,     E::ServiceAnswered,
                         E::Identified, E::BlockRead,      E::SaveBegins, E::SaveEnded,
                         E::Leave,     E::Ended,           E::Closed};

// Every move that changes the stage; a pair not listed keeps it.
const std::map<std::pair<Stage, E>, Stage> kMoves = {
    {{Stage::Idle, E::Start}, Stage::Opening},
    {{Stage::Opening, E::OpenFailed}, Stage::Idle},
    {{Stage::Opening, E::Opened}, Stage::Probing},
    {{Stage::Probing, E::PoweredOn}, Stage::Booting},
    {{Stage::Booting, E::BootTaken}, Stage::WaitingForService},
    {{Stage::Booting, E::BootRefused}, Stage::BootRefused},
    {{Stage::WaitingForService, E::ServiceAnswered}, Stage::Identifying},
    {{Stage::Identifying, E::Identified}, Stage::ReadingBlock},
    {{Stage::ReadingBlock, E::BlockRead}, Stage::InService},
    {{Stage::InService, E::SaveBegins}, Stage::Saving},
    {{Stage::Saving, E::SaveEnded}, Stage::InService},
    {{Stage::InService, E::Leave}, Stage::Leaving},
    {{Stage::Saving, E::Leave}, Stage::Leaving},
    // Whatever ends a start or service mode brings back the start state...
    {{Stage::Opening, E::Ended}, Stage::Idle},
    {{Stage::Probing, E::Ended}, Stage::Idle},
    {{Stage::Booting, E::Ended}, Stage::Idle},
    {{Stage::WaitingForService, E::Ended}, Stage::Idle},
    {{Stage::Identifying, E::Ended}, Stage::Idle},
    {{Stage::ReadingBlock, E::Ended}, Stage::Idle},
    {{Stage::InService, E::Ended}, Stage::Idle},
    {{Stage::Saving, E::Ended}, Stage::Idle},
    {{Stage::Leaving, E::Ended}, Stage::Idle},
    {{Stage::BootRefused, E::Ended}, Stage::Idle},
    // ...and the host's close ends every stage for good.
    {{Stage::Idle, E::Closed}, Stage::Closed},
    {{Stage::Opening, E::Closed}, Stage::Closed},
    {{Stage::Probing, E::Closed}, Stage::Closed},
    {{Stage::Booting, E::Closed}, Stage::Closed},
    {{Stage::WaitingForService, E::Closed}, Stage::Closed},
    {{Stage::Identifying, E::Closed}, Stage::Closed},
    {{Stage::ReadingBlock, E::Closed}, Stage::Closed},
    {{Stage::InService, E::Closed}, Stage::Closed},
    {{Stage::Saving, E::Closed}, Stage::Closed},
    {{Stage::Leaving, E::Closed}, Stage::Closed},
    {{Stage::BootRefused, E::Closed}, Stage::Closed},
};

TEST(SessionStageTable, EveryStageMeetsEveryEvent) {
  for (const Stage stage : kStages) {
    for (const E event : kEvents) {
      const auto move = kMoves.find({stage, event});
      const Stage expected = move == kMoves.end() ? stage : move->second;
      EXPECT_EQ(session::StageName(session::Next(stage, event)), std::string(session::StageName(expected)))
          << "from " << session::StageName(stage) << " on event " << static_cast<int>(event);
    }
  }
}

}  // namespace
