// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One session as a user has it, in the real window with the real serial driver and the
// event-loop waits: pick the phone's port, press "start service mode", wait while the
// phone is still switched off, see it come up, move the slider now and then, and leave
// service mode. Records the moments the measurements need, on the steady clock.
#include <optional>
#include <string>
#include <vector>

#include "PhoneLog.h"

namespace bench {

struct SessionPlan {
  std::string device;       // the phone's device path
  int cpuWindowStartMs = 500;   // after the click on "start service mode"
  int cpuWindowMs = 10000;
  int changes = 30;          // slider moves
  unsigned seed = 1;         // of the moments and values of the moves
  int minGapMs = 250;        // between two moves: long enough for the first to be sent
  int maxGapMs = 490;        // min + two timer periods, so moves fall at any timer phase
};

struct SliderChange {
  Nanos time;  // just before the slider moved
  int value;
  double cpuWaitMs;  // the window thread's wait for a CPU so far
};

struct Tick {
  Nanos time;  // when the contrast timer's event came, before the program handled it
  double cpuWaitMs;
};

struct SessionRecord {
  std::string failure;  // empty when the session went through
  std::vector<std::string> boxes;

  // The CPU window, taken while the start probed the switched-off phone.
  bool cpuWindowWhileProbing = false;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  long wakeups = 0;
  double cpuWaitMs = 0;  // waiting for a CPU within the window
  Nanos cpuWindowEnd = 0;

  std::optional<Nanos> modelStatusShown;  // "Servicemode ready (MODEL)" in the status line
  std::string modelStatus;
  // The window thread's wait for a CPU from the end of the probing (110 ms after the A0)
  // to the model in the status line.
  double startCpuWaitMs = 0;
  double liveCpuWaitMs = 0;  // the same, on to the live slider
  Nanos live = 0;  // the start has returned: slider enabled, timer on
  int sliderMaximum = 0;
  std::vector<SliderChange> changes;
  std::vector<Tick> ticks;  // of the contrast timer, from the live slider on
};

Nanos Now();

// Runs the session; needs the application object to exist.
SessionRecord RunSession(const SessionPlan& plan);

}  // namespace bench
