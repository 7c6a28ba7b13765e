// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What this process has used so far: CPU time of all its threads, how often it went to
// sleep and woke again, and how long it had to wait for a CPU.
namespace bench {

struct ProcessUsage {
  double cpuSeconds = 0;       // user and system time of all threads
  long voluntarySwitches = 0;  // times the process gave up the CPU to wait
  // How long the main thread, the window's, has been ready to run but waited for a CPU
  // (Linux scheduler statistics; 0 where the kernel keeps none). On a loaded machine this
  // is what makes a wait or a tick come late.
  double cpuWaitMs = 0;
};

ProcessUsage CurrentUsage();

}  // namespace bench
