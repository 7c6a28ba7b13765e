// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebSerialDriver.h"

#include <emscripten/emscripten.h>

#include <array>
#include <chrono>
#include <utility>

#include "serial/TimeoutRules.h"

// The worker's side of the port (site/core-worker.js, Module.pcHost). Every call that
// awaits the page returns only once the page answered or the worker's own timer ran out,
// and the worker takes no second such call while one is awaited.

// Opens (or, when open, re-opens) the chosen port with this line (parity by Web Serial's
// name); 1 when it opened, else 0 and the failure is kept for pc_js_failure.
EM_ASYNC_JS(int, pc_js_open, (double baud, int dataBits, int stopBits, const char* parity), {
  return await Module.pcHost.serialOpen({baudRate: baud, dataBits: dataBits,
                                         stopBits: stopBits, parity: UTF8ToString(parity)}) ? 1 : 0;
});
// Moves up to max received bytes into buf; how many, or -1 when none is left and the port
// has gone.
EM_JS(int, pc_js_take, (std::uint8_t* buf, int max), {
  const bytes = Module.pcHost.serialTake(max);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, buf);
  return bytes.length;
});
// Returns once bytes came, the port went, or ms passed (ms < 0: no limit).
EM_ASYNC_JS(void, pc_js_await_bytes, (double ms), {
  await Module.pcHost.serialAwait(ms);
});
// Writes count bytes within ms (ms < 0: no limit); what went, or -1 with the failure kept.
EM_ASYNC_JS(int, pc_js_write, (const std::uint8_t* data, int count, double ms), {
  return await Module.pcHost.serialWrite(HEAPU8.slice(data, data + count), ms);
});
EM_JS(void, pc_js_purge, (), { Module.pcHost.serialPurge(); });
EM_JS(void, pc_js_close, (), { Module.pcHost.serialClose(); });
// 1 when the page reported the port gone (unplugged, its stream failed).
EM_JS(int, pc_js_gone, (), { return Module.pcHost.serialGone() ? 1 : 0; });
// The last failure's kind name and text, cut to the buffers.
EM_JS(void, pc_js_failure, (char* kind, int kindSize, char* text, int textSize), {
  const failure = Module.pcHost.serialFailure();
  stringToUTF8(failure.kind, kind, kindSize);
  stringToUTF8(failure.text, text, textSize);
});
// What the page lost since the last call (a framing error ended its read stream); empty
// when nothing.
EM_JS(void, pc_js_take_loss, (char* text, int textSize), {
  stringToUTF8(Module.pcHost.serialTakeLoss(), text, textSize);
});

namespace web {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

serial::OsError PageFailure() {
  std::array<char, 32> kind{};
  std::array<char, 512> text{};
  pc_js_failure(kind.data(), static_cast<int>(kind.size()), text.data(),
                static_cast<int>(text.size()));
  return {KindNamed(kind.data()), 0, text.data()};
}

double Ms(const std::optional<milliseconds>& wait) {
  return wait ? static_cast<double>(wait->count()) : -1.0;
}

// What Web Serial can open: 7 or 8 data bits, one or two stop bits, no, even or odd parity.
bool WebSerialTakes(const serial::LineState& line) {
  return line.baudRate > 0 && (line.byteSize == 7 || line.byteSize == 8) &&
         line.stopBits != serial::StopBits::OnePointFive &&
         (line.parity == serial::Parity::None || line.parity == serial::Parity::Odd ||
          line.parity == serial::Parity::Even);
}

// Web Serial's name of a parity it takes.
const char* ParityName(serial::Parity parity) {
  switch (parity) {
    case serial::Parity::Odd: return "odd";
    case serial::Parity::Even: return "even";
    default: return "none";
  }
}

bool OpenWith(const serial::LineState& line) {
  return pc_js_open(line.baudRate, line.byteSize, line.stopBits == serial::StopBits::Two ? 2 : 1,
                    ParityName(line.parity)) != 0;
}

class WebSerialDevice : public serial::SerialDevice {
 public:
  explicit WebSerialDevice(const serial::LineState& line) : line_(line) {}
  ~WebSerialDevice() override { pc_js_close(); }
  WebSerialDevice(const WebSerialDevice&) = delete;
  WebSerialDevice& operator=(const WebSerialDevice&) = delete;

  bool GetLineState(serial::LineState& state) override {
    if (pc_js_gone()) return Gone("the port has gone");
    state = line_;
    return true;
  }

  bool SetLineState(const serial::LineState& state) override {
    if (pc_js_gone()) return Gone("the port has gone");
    if (!WebSerialTakes(state)) {
      last_ = {serial::FailureKind::RefusedSetting, 0, "line settings not supported by Web Serial"};
      return false;
    }
    if (state == line_) return true;
    if (!OpenWith(state)) {
      last_ = PageFailure();
      return false;
    }
    line_ = state;
    return true;
  }

  bool SetTimeouts(const serial::Timeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }

  void PurgeReceive() override { pc_js_purge(); }
  // Nothing waits to be sent: a write returns once the page took all of it, and one cut
  // by its time limit has been aborted.
  void PurgeTransmit() override {}

  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    written = 0;
    if (pc_js_gone()) return Gone("write: the port has gone");
    if (count == 0) return true;
    const int went = pc_js_write(data, static_cast<int>(count), Ms(serial::WriteLimit(timeouts_, count)));
    if (went < 0) {
      last_ = PageFailure();
      return false;
    }
    written = static_cast<std::uint32_t>(went);
    return true;
  }

  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    read = 0;
    const auto start = Clock::now();
    auto lastByte = start;
    serial::ReadProgress progress{count, 0, false, milliseconds(0), milliseconds(0)};
    for (;;) {
      const auto now = Clock::now();
      progress.sinceStart = std::chrono::floor<milliseconds>(now - start);
      progress.sinceLastByte = std::chrono::floor<milliseconds>(now - lastByte);
      const serial::ReadStep step = serial::NextReadStep(timeouts_, progress);
      if (step.done) {
        read = progress.got;
        return true;
      }
      const int n = pc_js_take(buffer + progress.got, static_cast<int>(count - progress.got));
      NoteLoss();
      if (n < 0) return Gone("read: the port has gone");
      progress.looked = true;
      if (n > 0) {
        progress.got += static_cast<std::uint32_t>(n);
        lastByte = Clock::now();
        continue;
      }
      if (step.wait && step.wait->count() <= 0) continue;
      pc_js_await_bytes(Ms(step.wait));
    }
  }

  // The page keeps the browser's word that the port went (a read's NetworkError, the
  // disconnect event): asking it takes no byte.
  bool HungUp() override {
    if (!pc_js_gone()) return false;
    Gone("the port has gone");
    return true;
  }

  std::string LastError() const override { return last_.text; }
  serial::OsError LastOsError() const override { return last_; }

 private:
  // With the browser's own words for why, when it said so (the cable was pulled).
  bool Gone(std::string text) {
    if (pc_js_gone()) {
      const std::string why = PageFailure().text;
      if (!why.empty()) text += ": " + why;
    }
    last_ = {serial::FailureKind::Gone, 0, std::move(text)};
    return false;
  }

  // A framing, parity or break error ended the page's read stream and took what it held:
  // the read goes on on the next stream, and the loss is kept as the last error's text.
  void NoteLoss() {
    std::array<char, 256> text{};
    pc_js_take_loss(text.data(), static_cast<int>(text.size()));
    if (text[0] != '\0') last_ = {serial::FailureKind::Io, 0, std::string("read: ") + text.data()};
  }

  serial::LineState line_;
  serial::Timeouts timeouts_{};
  serial::OsError last_;
};

}  // namespace

std::unique_ptr<serial::SerialDevice> WebSerialDriver::Open(const std::string&) {
  if (!WebSerialTakes(openLine_)) {
    last_ = {serial::FailureKind::RefusedSetting, 0, "line settings not supported by Web Serial"};
    return nullptr;
  }
  if (!OpenWith(openLine_)) {
    last_ = PageFailure();
    return nullptr;
  }
  last_ = {};
  return std::make_unique<WebSerialDevice>(openLine_);
}

namespace {

// The failure kinds by the names the worker's script and the page use.
constexpr std::pair<const char*, serial::FailureKind> kKindNames[] = {
    {"Io", serial::FailureKind::Io},
    {"NotFound", serial::FailureKind::NotFound},
    {"NotSerial", serial::FailureKind::NotSerial},
    {"Busy", serial::FailureKind::Busy},
    {"AccessDenied", serial::FailureKind::AccessDenied},
    {"Gone", serial::FailureKind::Gone},
    {"RefusedSetting", serial::FailureKind::RefusedSetting},
};

}  // namespace

serial::FailureKind KindNamed(const std::string& name) {
  for (const auto& [text, kind] : kKindNames)
    if (name == text) return kind;
  return serial::FailureKind::Io;
}

const char* KindName(serial::FailureKind kind) {
  for (const auto& [text, named] : kKindNames)
    if (named == kind) return text;
  return "Io";
}

}  // namespace web
