// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WorkerSeat.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "web/WebSerialDriver.h"

// The worker's side of the seat (site/core-worker.js, Module.pcHost).
EM_JS(void, pc_js_state, (const char* json), { Module.pcHost.state(JSON.parse(UTF8ToString(json))); });
// Posts the notice and returns once the page says it was dismissed.
EM_ASYNC_JS(void, pc_js_notice, (const char* json), {
  await Module.pcHost.notice(JSON.parse(UTF8ToString(json)));
});
// Returns after ms, the worker's messages handled meanwhile; ms < 0: once what is queued
// now has been handled.
EM_ASYNC_JS(void, pc_js_pause, (double ms), { await Module.pcHost.pause(ms); });

namespace web {
namespace {

// What a click on the large button asks for, by the name the page's messages give it.
const char* LargeButtonName(session::LargeButton button) {
  switch (button) {
    case session::LargeButton::Cancel: return "cancel";
    case session::LargeButton::ExitServicemode: return "exit";
    default: return "start";
  }
}

}  // namespace

void WorkerSeat::Refresh(const session::WindowState& state) {
  if (!shown_ || *shown_ != state || shownBusy_ != (busy_ && busy_())) Render(state);
}

void WorkerSeat::Render(const session::WindowState& s) {
  shown_ = s;
  shownBusy_ = busy_ && busy_();
  const nlohmann::ordered_json state{
      {"status", s.status},
      {"stopShown", s.stopShown},
      {"exitShown", s.exitShown},
      {"startReachable", s.startReachable},
      {"resetShown", s.resetShown},
      {"saveShown", s.saveShown},
      {"sliderEnabled", s.sliderEnabled},
      {"sliderMaximum", s.sliderMaximum},
      {"sliderPosition", s.sliderPosition},
      {"leftCaption", s.leftCaption},
      {"rightCaption", s.rightCaption},
      {"contrastCaption", s.contrastCaption},
      {"timerOn", s.timerOn},
      {"saving", s.saving},
      {"largeCaption", session::Caption(session::Covering(s))},
      {"largeButton", LargeButtonName(session::Covering(s))},
      {"busy", shownBusy_},
  };
  pc_js_state(state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

void WorkerSeat::Show(const session::Notice& notice) {
  nlohmann::ordered_json box{
      {"caption", notice.caption},
      {"text", notice.text},
      {"error", notice.kind != session::NoticeKind::Message},
      {"buttons", {"OK"}},
  };
  // The port's failure, for a page that gives advice by its kind ("Busy": close the other
  // tab or program).
  if (notice.portFailure)
    box["failure"] = {{"kind", KindName(notice.portFailure->kind)}, {"reason", notice.portFailure->osReason}};
  pc_js_notice(box.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

void WorkerSeat::Log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void WorkerSeat::PauseWithEvents(protocol::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - protocol::Clock::now());
  pc_js_pause(static_cast<double>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
}

void WorkerSeat::DispatchEvents() { pc_js_pause(-1); }

}  // namespace web
