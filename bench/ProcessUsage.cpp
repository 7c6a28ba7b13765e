// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessUsage.h"

#include <sys/resource.h>
#include <time.h>

#include <fstream>

namespace bench {

ProcessUsage CurrentUsage() {
  ProcessUsage usage;
  timespec cpu{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0)
    usage.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
  rusage self{};
  if (::getrusage(RUSAGE_SELF, &self) == 0) usage.voluntarySwitches = self.ru_nvcsw;
  // Time on a CPU, time waiting on a run queue (both in ns), time slices.
  std::ifstream schedstat("/proc/self/schedstat");
  long long onCpu = 0, waiting = 0;
  if (schedstat >> onCpu >> waiting) usage.cpuWaitMs = static_cast<double>(waiting) * 1e-6;
  return usage;
}

}  // namespace bench
