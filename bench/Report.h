// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns a session and the phone's record into the four figures: printed with their goals,
// and kept by name for the benchmark script, which sets the runs side by side.
#include <map>
#include <string>

#include "PhoneLog.h"
#include "Session.h"

namespace bench {

class Report {
 public:
  Report(const PhoneLog& log, const SessionRecord& session, Nanos a0)
      : log_(log), session_(session), a0_(a0) {}

  // Each prints its lines to standard output.
  void ProbePeriod();
  void CpuWhileProbing();
  void StartTimes();
  void SliderLatency();

  // "name value", a line each.
  bool WriteFigures(const std::string& path) const;

 private:
  void Start(const std::string& name, const std::string& what, Nanos end, double cpuWaitMs);
  void Figure(const std::string& name, double value) { figures_[name] = value; }

  const PhoneLog& log_;
  const SessionRecord& session_;
  Nanos a0_;
  std::map<std::string, double> figures_;
};

}  // namespace bench
