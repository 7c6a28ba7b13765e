// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <random>

#include "BoxTexts.h"
#include "ProcessUsage.h"
#include "qt/EventLoopPause.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "serial/PortList.h"

namespace bench {
namespace {

const QString kWaitingStatus = "waiting for power on...";
const QString kPoweredOnStatus = "phone powered on, loading boot...";
const QString kReadyPrefix = "Servicemode ready (";
const QString kGettingModelStatus = "Servicemode ready (geting mobile)";

// Catches the moment the status line first shows the model. A visible label gets its
// resize event at once, inside the program's own SetStatus, and a new caption resizes it.
class StatusWatch : public QObject {
 public:
  explicit StatusWatch(QLabel* label) : label_(label) { label_->installEventFilter(this); }
  ~StatusWatch() override { label_->removeEventFilter(this); }

  std::optional<Nanos> shown;
  QString text;
  double cpuWaitAtPowerOn = 0;
  double cpuWaitAtShown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shown && watched == label_ && event->type() == QEvent::Resize) {
      const QString now = label_->text();
      if (now == kPoweredOnStatus) cpuWaitAtPowerOn = CurrentUsage().cpuWaitMs;
      if (now.startsWith(kReadyPrefix) && now != kGettingModelStatus) {
        shown = Now();
        text = now;
        cpuWaitAtShown = CurrentUsage().cpuWaitMs;
      }
    }
    return false;
  }

 private:
  QLabel* label_;
};

// Notes when a timer fires: its timer event comes here before the timer's own handling,
// so the time is the tick's, not that of the end of what the tick set off.
class TickWatch : public QObject {
 public:
  explicit TickWatch(QTimer* timer) : timer_(timer) { timer_->installEventFilter(this); }
  ~TickWatch() override { timer_->removeEventFilter(this); }

  std::vector<Tick> ticks;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == timer_ && event->type() == QEvent::Timer)
      ticks.push_back({Now(), CurrentUsage().cpuWaitMs});
    return false;
  }

 private:
  QTimer* timer_;
};

// Lets the window's event loop run for a while, as a user pausing would.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

Nanos Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SessionRecord RunSession(const SessionPlan& plan) {
  SessionRecord record;
  BoxTexts boxes(record.boxes);
  QTemporaryDir settingsDir;
  const std::string entry = plan.device + ": virtual phone";
  const app::Host host{[entry] { return std::vector<std::string>{entry}; },
                       {settingsDir.filePath("phone-contrast.INI").toStdString()}};

  {
    TForm1 form({.host = host});
    form.ShowNoticesIn(&boxes);
    form.FormCreate();
    // The phone is the one detected port; with detection off, tick the box as a user would.
    const QString entryText = QString::fromStdString(entry);
    if (form.cmbCOMPort->findText(entryText) < 0) form.chkAutoDetect->click();
    const int index = form.cmbCOMPort->findText(entryText);
    form.show();
    if (index < 0) {
      record.failure = "the phone's port is not in the list";
    } else {
      form.cmbCOMPort->setCurrentIndex(index);
      StatusWatch status(form.lblStatus);

      // The CPU window lies inside the wait for power on, which the phone draws out.
      ProcessUsage before;
      Nanos windowStart = 0;
      bool probingAtStart = false;
      QTimer::singleShot(plan.cpuWindowStartMs, Qt::PreciseTimer, &form, [&] {
        probingAtStart = form.lblStatus->text() == kWaitingStatus;
        windowStart = Now();
        before = CurrentUsage();
      });
      QTimer::singleShot(plan.cpuWindowStartMs + plan.cpuWindowMs, Qt::PreciseTimer, &form, [&] {
        const ProcessUsage after = CurrentUsage();
        record.cpuWindowEnd = Now();
        record.cpuWindowWhileProbing = probingAtStart && form.lblStatus->text() == kWaitingStatus;
        record.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
        record.wakeups = after.voluntarySwitches - before.voluntarySwitches;
        record.cpuWaitMs = after.cpuWaitMs - before.cpuWaitMs;
        record.wallSeconds = static_cast<double>(record.cpuWindowEnd - windowStart) * 1e-9;
      });
      // A phone that never comes up must not hold the benchmark for ever.
      bool timedOut = false;
      QTimer::singleShot(plan.cpuWindowStartMs + plan.cpuWindowMs + 60000, &form, [&] {
        timedOut = true;
        form.Session().Cancel();
      });

      form.cmdStartBoot->click();  // returns when the start has ended
      record.live = Now();
      record.liveCpuWaitMs = CurrentUsage().cpuWaitMs - status.cpuWaitAtPowerOn;
      record.modelStatusShown = status.shown;
      record.modelStatus = status.text.toStdString();
      record.startCpuWaitMs = status.cpuWaitAtShown - status.cpuWaitAtPowerOn;

      if (timedOut || !form.Session().Reading().serviceModeActive) {
        record.failure = timedOut ? "the phone did not come up" : "the start did not reach service mode";
      } else {
        record.sliderMaximum = form.selContrast->maximum();
        // Distinct values, none the stored one: each move is sent once, and can be found.
        std::mt19937 random(plan.seed);
        std::vector<int> values(static_cast<std::size_t>(record.sliderMaximum + 1));
        std::iota(values.begin(), values.end(), 0);
        values.erase(std::remove(values.begin(), values.end(), form.selContrast->value()),
                     values.end());
        std::shuffle(values.begin(), values.end(), random);
        values.resize(std::min<std::size_t>(values.size(), static_cast<std::size_t>(plan.changes)));
        std::uniform_int_distribution<int> gap(plan.minGapMs, plan.maxGapMs);

        TickWatch ticks(form.SetContrastTimer);
        RunFor(400);  // the first tick sends the stored contrast
        // Each move runs from a timer, so it comes inside whatever wait the program is in,
        // as a user's input would.
        QEventLoop moving;
        std::size_t next = 0;
        std::function<void()> move = [&] {
          if (next == values.size()) {
            moving.quit();
            return;
          }
          const int value = values[next++];
          record.changes.push_back({Now(), value, CurrentUsage().cpuWaitMs});
          form.selContrast->setSliderPosition(value);
          QTimer::singleShot(gap(random), Qt::PreciseTimer, &form, move);
        };
        QTimer::singleShot(gap(random), Qt::PreciseTimer, &form, move);
        moving.exec();
        record.ticks = ticks.ticks;

        RunFor(500);
        form.cmdExitServicemode->click();
        RunFor(200);
      }
    }
    form.close();
  }
  return record;
}

}  // namespace bench
