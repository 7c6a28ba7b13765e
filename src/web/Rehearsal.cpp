// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/Rehearsal.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "PhoneReplies.h"
#include "protocol/Frames.h"
#include "session/PhoneSession.h"

namespace web {
namespace {

using vphone::Bytes;
using vphone::FrameKind;

// The phone, answering each write at once as virtual-phone does: A0 to the first probe,
// A5 to the boot block, then its service mode.
class MemoryPhone {
 public:
  Bytes Answer(const Bytes& written) {
    switch (stage_) {
      case Stage::Off:
        // Only a write of exactly the one probe byte wakes the phone; anything else gets silence
        // and leaves the stage as it is.
        if (written != Bytes{protocol::kProbeByte}) return {};
        stage_ = Stage::Booting;
        return {protocol::kBootRomAnswer};
      case Stage::Booting:
        // The content is not checked: whatever is written next counts as the whole boot block, so
        // a block split over two writes would have its second part taken for a service frame.
        stage_ = Stage::Service;
        return {protocol::kBootAccepted};
      case Stage::Service:
        return ServiceAnswer(written);
    }
    return {};
  }

 private:
  Bytes ServiceAnswer(const Bytes& frame) {
    switch (vphone::ClassifyFrame(frame)) {
      case FrameKind::Ping:
        return {protocol::kGoodPingAnswer.begin(), protocol::kGoodPingAnswer.end()};
      case FrameKind::PhoneInfo:
        return vphone::PhoneInfoReply(vphone::ModelBytes("S45i"));
      case FrameKind::ReadBlock:
        return vphone::ReadBlockReply(block_, 0);
      case FrameKind::SetContrast:
        // The new value is acknowledged but not stored in block_, so a later ReadBlock still
        // answers from the same bytes.
        return vphone::Acknowledgement(0x05, 0x10);
      case FrameKind::ExitService:
        // No reply is given, and the phone then waits for a probe again.
        stage_ = Stage::Off;
        return {};
      default:
        return {};
    }
  }

  enum class Stage { Off, Booting, Service } stage_ = Stage::Off;
  protocol::DisplayBlock block_{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
};

// A port whose far end is the phone: what it answers is there to read at once.
class MemoryDevice : public serial::SerialDevice {
 public:
  explicit MemoryDevice(MemoryPhone& phone) : phone_(phone) {}
  bool GetLineState(serial::LineState& state) override {
    state = line_;
    return true;
  }
  bool SetLineState(const serial::LineState& state) override {
    line_ = state;
    return true;
  }
  bool SetTimeouts(const serial::Timeouts&) override { return true; }
  void PurgeReceive() override { received_.clear(); }
  void PurgeTransmit() override {}
  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    // The answer is queued inside the write itself, so a read that follows finds it without any
    // time passing.
    const Bytes answer = phone_.Answer(Bytes(data, data + count));
    received_.insert(received_.end(), answer.begin(), answer.end());
    written = count;
    return true;
  }
  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    // Gives what is there, up to count: with 1 byte queued and 4 asked for, read is 1. An empty
    // queue gives 0 and still succeeds, as a read that timed out would.
    read = static_cast<std::uint32_t>(std::min<std::size_t>(count, received_.size()));
    std::copy_n(received_.begin(), read, buffer);
    received_.erase(received_.begin(), received_.begin() + read);
    return true;
  }
  std::string LastError() const override { return {}; }

 private:
  MemoryPhone& phone_;
  serial::LineState line_;
  std::deque<std::uint8_t> received_;
};

class MemoryDriver : public serial::SerialDriver {
 public:
  std::unique_ptr<serial::SerialDevice> Open(const std::string&) override {
    // The phone belongs to the driver, so its stage carries over from one open to the next, and a
    // device must not outlive the driver.
    return std::make_unique<MemoryDevice>(phone_);
  }
  std::string LastError() const override { return {}; }

 private:
  MemoryPhone phone_;
};

// Shows nothing and never waits: the phone has answered before the session reads.
class SilentSeat : public session::Seat {
 public:
  void Render(const session::WindowState&) override {}
  void Show(const session::Notice&) override {}
  void PauseWithEvents(protocol::Clock::time_point) override {}
  void DispatchEvents() override {}
  void Log(const std::string&) override {}
};

}  // namespace

void RehearseSession() {
  // Driver and seat are declared before the session that uses them, so they are destroyed after
  // it.
  MemoryDriver driver;
  SilentSeat seat;
  session::PhoneSession session{seat, driver};
  session.Start("USB 0403:6001");
  // Flipping the lowest bit gives a neighbouring value that always differs from the present one:
  // 42 becomes 43, and 43 becomes 42.
  session.SetContrast(session.State().sliderPosition ^ 1);
  session.ContrastTick();
  session.ExitServiceMode();
}

}  // namespace web
