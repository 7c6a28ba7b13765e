// SPDX-License-Identifier: GPL-3.0-or-later
// The session as the browser's worker drives it (site/core-worker.js): one PhoneSession on
// the Web Serial driver, a seat that posts to the page, and the trace, which goes to the
// page line by line while the page records it. Each function is one thing the person at
// the page did; the worker calls them one at a time, except that "cancel", the slider and
// a close also come while the session waits (as a window's events come in its waits).
#include <emscripten/emscripten.h>
#include <fcntl.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Version.h"
#include "app/WindowControls.h"
#include "session/PhoneSession.h"
#include "trace/TraceFile.h"
#include "trace/TracingDriver.h"
#include "trace/TracingSeat.h"
#include "web/Rehearsal.h"
#include "web/WorkerSeat.h"

// The trace's lines reach the page through a device of the worker's file system: the
// trace file writes each line whole and flushes it, so each write is one line or more.
EM_JS(void, pc_js_make_trace_device, (const char* path), {
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open: function(stream) {},
    close: function(stream) {},
    write: function(stream, buffer, offset, length) {
      Module.pcHost.traceBytes(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev(UTF8ToString(path), device);
});
EM_JS(void, pc_js_closed, (), { Module.pcHost.closed(); });
// The browser's words for why the port went, cut to the buffer.
EM_JS(void, pc_js_gone_reason, (char* text, int size), {
  stringToUTF8((Module.pcHost.serialFailure() || {}).text || "", text, size);
});
EM_JS(void, pc_js_front_end, (const char* json), { Module.pcHost.frontEnd(JSON.parse(UTF8ToString(json))); });

namespace {

constexpr const char* kTraceDevice = "/dev/phone-contrast-trace";

// Hands the records on while the page records the trace, and drops them otherwise.
class TraceSwitch : public trace::TraceSink {
 public:
  void Write(const std::string& event, trace::Record fields) override {
    if (file_) file_->Write(event, std::move(fields));
  }
  void Record(bool on) {
    if (!on) {
      file_.reset();
      return;
    }
    // The device is there already: it is opened, not created new as a trace file is.
    if (!file_)
      file_.emplace(common::NewFile(::open(kTraceDevice, O_WRONLY | O_CLOEXEC)), kTraceDevice,
                    trace::TraceStart{"phone-contrast-web", PHONE_CONTRAST_VERSION, "", std::nullopt});
  }

 private:
  std::optional<trace::TraceFile> file_;
};

struct Core {
  Core() { pc_js_make_trace_device(kTraceDevice); }
  TraceSwitch trace;
  trace::TracingDriver driver{serial::PlatformDriver(), trace};
  web::WorkerSeat seat{[this] { return session.Reading().busy; }};
  trace::TracingSeat tracingSeat{seat, trace};
  session::PhoneSession session{tracingSeat, driver};
};

Core& TheCore() {
  static Core core;
  return core;
}

session::PhoneSession& Session() { return TheCore().session; }

}  // namespace

extern "C" {

// What the page draws by the windows' rules, handed to the worker once it has loaded: the
// contrast tick's period and the slider's key steps and tick marks.
EMSCRIPTEN_KEEPALIVE void pc_front_end() {
  const nlohmann::ordered_json front{
      {"tickMs", session::PhoneSession::kContrastPeriod.count()},
      {"lineStep", app::kSliderLineStep},
      {"pageStep", app::kSliderPageStep},
      {"tickEvery", app::kSliderTickEvery},
  };
  pc_js_front_end(front.dump().c_str());
}

// Runs the session once against a phone in memory (web/Rehearsal.h) before the page may
// start; a rehearsal that fails leaves the page as it would be without it.
EMSCRIPTEN_KEEPALIVE void pc_rehearse() {
  try {
    web::RehearseSession();
  } catch (...) {
  }
}

// Shows the state when it has changed unseen; the worker calls it once the module is
// loaded and after every call.
EMSCRIPTEN_KEEPALIVE void pc_refresh() { TheCore().seat.Refresh(Session().State()); }

EMSCRIPTEN_KEEPALIVE void pc_start(const char* portText) { Session().Start(portText); }
// The browser said the port went (its read failed, or the adapter's disconnect came) and
// no call of the core runs: service mode with the slider at rest would not touch the port
// until the next move. It ends now, told as the next write would have found it.
EMSCRIPTEN_KEEPALIVE void pc_port_gone() {
  std::array<char, 256> why{};
  pc_js_gone_reason(why.data(), static_cast<int>(why.size()));
  Session().PortLost(serial::LineGoneFailure(std::string("the port has gone: ") + why.data()));
}
EMSCRIPTEN_KEEPALIVE void pc_cancel() { Session().Cancel(); }
EMSCRIPTEN_KEEPALIVE void pc_exit() { Session().ExitServiceMode(); }
EMSCRIPTEN_KEEPALIVE void pc_reset() { Session().Reset(); }
EMSCRIPTEN_KEEPALIVE void pc_save() { Session().Save(); }
EMSCRIPTEN_KEEPALIVE void pc_set_contrast(int value) { Session().SetContrast(value); }
EMSCRIPTEN_KEEPALIVE void pc_contrast_tick() { Session().ContrastTick(); }
// The page is going: the phone is let go (at once, or when the start or exchange under way
// has unwound), then the worker says "closed".
EMSCRIPTEN_KEEPALIVE void pc_close() { Session().Close([] { pc_js_closed(); }); }
EMSCRIPTEN_KEEPALIVE void pc_trace(int on) { TheCore().trace.Record(on != 0); }
// 1 while a start runs or an exchange holds the port: a close that comes in a wait then
// only asks the session to end, and nothing goes to the port from inside the wait.
EMSCRIPTEN_KEEPALIVE int pc_busy() { return Session().Reading().busy ? 1 : 0; }

}
