// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhoneTrace.h"

#include <algorithm>
#include <span>
#include <vector>

#include "common/Hex.h"
#include "trace/FrameNames.h"

namespace vphone {
namespace {

struct Timed {
  Clock::time_point time;
  std::string event;
  trace::Record fields;
};

// The phone's device, and when it began: its first stage.
trace::PhoneStart StartOf(const VirtualPhone& phone) {
  const auto record = phone.Snapshot();
  return {phone.DevicePath(), record.stages.empty() ? Clock::now() : record.stages.front().first};
}

}  // namespace

PhoneTrace::PhoneTrace(const VirtualPhone& phone, const std::string& path, const std::string& version)
    : phone_(phone), file_(path, {"virtual-phone", version, "", std::nullopt}, StartOf(phone)), thread_([this] { Run(); }) {}

PhoneTrace::~PhoneTrace() {
  stop_ = true;
  thread_.join();
  WriteNew(phone_.Snapshot());
}

void PhoneTrace::Run() {
  while (!stop_) {
    // Wakes on every step of the phone that changed the record; looks at stop_ now and then.
    phone_.WaitUntil(
        [this](const PhoneRecord& r) {
          return r.received.size() != received_ || r.sent.size() != sent_ || r.stages.size() != stages_;
        },
        std::chrono::milliseconds(200));
    WriteNew(phone_.Snapshot());
  }
}

void PhoneTrace::WriteNew(const PhoneRecord& record) {
  std::vector<Timed> lines;
  for (; received_ < record.received.size(); ++received_) {
    const auto& chunk = record.received[received_];
    const std::string frame = trace::FrameName(chunk.bytes);
    lines.push_back({chunk.time, "read",
                     {{"dir", "in"},
                      {"frame", frame.empty() ? trace::Record(nullptr) : trace::Record(frame)},
                      {"bytes", HexText(chunk.bytes)},
                      {"got", chunk.bytes.size()}}});
  }
  for (; sent_ < record.sent.size(); ++sent_) {
    const auto& chunk = record.sent[sent_];
    lines.push_back({chunk.time, "write",
                     {{"dir", "out"}, {"bytes", HexText(chunk.bytes)}, {"written", chunk.bytes.size()}}});
  }
  for (; stages_ < record.stages.size(); ++stages_)
    lines.push_back({record.stages[stages_].first, "stage", {{"name", StageName(record.stages[stages_].second)}}});
  // The phone's three lists each keep time; the file keeps it across them.
  std::stable_sort(lines.begin(), lines.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
  for (auto& line : lines) file_.WriteAt(line.time, line.event, std::move(line.fields));
}

}  // namespace vphone
