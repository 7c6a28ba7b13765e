// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionStage.h"

namespace session {

Stage Next(Stage stage, StageEvent event) {
  using S = Stage;
  using E = StageEvent;
  if (stage == S::Closed || event == E::Closed) return S::Closed;
  switch (event) {
    case E::Start: return stage == S::Idle ? S::Opening : stage;
    case E::OpenFailed: return stage == S::Opening ? S::Idle : stage;
    case E::Opened: return stage == S::Opening ? S::Probing : stage;
    case E::PoweredOn: return stage == S::Probing ? S::Booting : stage;
    case E::BootTaken: return stage == S::Booting ? S::WaitingForService : stage;
    case E::BootRefused: return stage == S::Booting ? S::BootRefused : stage;
    case E::ServiceAnswered: return stage == S::WaitingForService ? S::Identifying : stage;
    case E::Identified: return stage == S::Identifying ? S::ReadingBlock : stage;
    case E::BlockRead: return stage == S::ReadingBlock ? S::InService : stage;
    case E::SaveBegins: return stage == S::InService ? S::Saving : stage;
    case E::SaveEnded: return stage == S::Saving ? S::InService : stage;
    case E::Leave: return Serving(stage) ? S::Leaving : stage;
    case E::Ended: return S::Idle;
    case E::Closed: break;
  }
  return stage;
}

bool Starting(Stage stage) {
  switch (stage) {
    case Stage::Opening:
    case Stage::Probing:
    case Stage::Booting:
    case Stage::WaitingForService:
    case Stage::Identifying:
    case Stage::ReadingBlock:
      return true;
    default:
      return false;
  }
}

bool Serving(Stage stage) { return stage == Stage::InService || stage == Stage::Saving; }

bool MayReach(PhoneHold hold) {
  return hold == PhoneHold::Untouched || hold == PhoneHold::BootTaken || hold == PhoneHold::Listening;
}

bool ExitOwed(PhoneHold hold) { return hold == PhoneHold::BootTaken || hold == PhoneHold::Listening; }

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Idle: return "idle";
    case Stage::Opening: return "opening";
    case Stage::Probing: return "probing";
    case Stage::Booting: return "booting";
    case Stage::WaitingForService: return "waiting for service mode";
    case Stage::Identifying: return "identifying";
    case Stage::ReadingBlock: return "reading the block";
    case Stage::InService: return "in service";
    case Stage::Saving: return "saving";
    case Stage::Leaving: return "leaving";
    case Stage::BootRefused: return "boot refused";
    case Stage::Closed: break;
  }
  return "closed";
}

}  // namespace session
