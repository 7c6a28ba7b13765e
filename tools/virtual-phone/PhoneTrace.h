// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// virtual-phone --record FILE: what the phone read, wrote and became, as a wire trace
// (docs/trace.md), written as it happens. Each record has the phone's own time of the event
// on the monotonic clock, so another process measures the line against its clock.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "VirtualPhone.h"
#include "trace/TraceFile.h"

namespace vphone {

class PhoneTrace {
 public:
  // Throws std::runtime_error when the file cannot be written.
  PhoneTrace(const VirtualPhone& phone, const std::string& path, const std::string& version);
  // Writes what is still new, then closes the file.
  ~PhoneTrace();
  PhoneTrace(const PhoneTrace&) = delete;
  PhoneTrace& operator=(const PhoneTrace&) = delete;

 private:
  void Run();
  void WriteNew(const PhoneRecord& record);

  const VirtualPhone& phone_;
  trace::TraceFile file_;
  std::atomic<bool> stop_{false};
  std::size_t received_ = 0;
  std::size_t sent_ = 0;
  std::size_t stages_ = 0;
  std::thread thread_;
};

}  // namespace vphone
