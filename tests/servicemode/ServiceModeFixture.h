// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real window and service-mode code over the scripted driver and phone. Waits do not
// sleep: each one is recorded, and a test may act inside a chosen one, as a user
// clicking during that pause would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <functional>
#include <map>
#include <memory>

#include "RecordingSeat.h"
#include "FakeSerialDriver.h"
#include "FrameLines.h"
#include "ScriptedPhone.h"
#include "qt/TForm1.h"
#include "protocol/Pause.h"

class ServiceModeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  session::PhoneSession& Session() { return form->Session(); }
  // A fresh window, driver and phone, for tables of cases inside one test.
  void Reset();
  // Presses "start service mode" and returns when the start has ended.
  void Start() { form->cmdStartBoot->click(); }
  // One tick of the contrast timer, as the timer itself delivers it.
  void Tick();
  // Runs action inside the n-th wait from now (1: the next one).
  void DuringWait(int n, std::function<void()> action) { actions_[waits_ + n] = std::move(action); }
  // Runs action inside the first wait at which the status line reads status.
  void DuringWaitWithStatus(const std::string& status, std::function<void()> action) {
    statusActions_.emplace_back(status, std::move(action));
  }
  // Frames the phone received since the mark (index into phone.received).
  std::vector<std::string> FramesSince(std::size_t mark) const;
  std::string Status() const { return form->lblStatus->text().toStdString(); }
  // The window's settings file, in the test's own folder.
  std::string SettingsPath() const { return settingsDir_.filePath("phone-contrast.INI").toStdString(); }

  FakeSerialDriver driver;
  ScriptedPhone phone;
  RecordingSeat boxes;  // outlives the window that shows its boxes here
  std::unique_ptr<TForm1> form;
  // The status line at each wait, without repeats.
  std::vector<std::string> statuses;
  std::vector<long long> waitMs;

 private:
  QTemporaryDir settingsDir_;
  void OnWait(protocol::Clock::time_point deadline);
  std::map<int, std::function<void()>> actions_;
  std::vector<std::pair<std::string, std::function<void()>>> statusActions_;
  int waits_ = 0;
};

std::string BootBlockHex();
