// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceModeFixture.h"

#include <QComboBox>

#include "protocol/Frames.h"
#include "serial/PortList.h"

namespace {
constexpr int kMaxWaits = 5000;
}

void ServiceModeTest::SetUp() {
  Connect(driver, phone);
  form = std::make_unique<TForm1>(driver, app::Host{serial::PlatformPortEntries, {SettingsPath()}});
  form->ShowNoticesIn(&boxes);
  form->SetWait([this](protocol::Clock::time_point d) { OnWait(d); });
  form->cmbCOMPort->addItem("COM1");
  form->cmbCOMPort->setCurrentIndex(0);
  form->show();
}

void ServiceModeTest::TearDown() {
  form.reset();
}

// The window goes before the driver and phone it works over are replaced. SetUp is virtual, so a
// derived fixture's own set-up runs again too. waits_ runs on, which suits DuringWait because it
// counts from the current value.
void ServiceModeTest::Reset() {
  TearDown();
  driver = FakeSerialDriver{};
  phone = ScriptedPhone{};
  boxes.Clear();
  statuses.clear();
  waitMs.clear();
  actions_.clear();
  statusActions_.clear();
  SetUp();
}

// A stopped timer gets no event, just as it would deliver none itself; a running one gets it at
// once, without its interval passing.
void ServiceModeTest::Tick() {
  QTimer* timer = form->SetContrastTimer;
  if (!timer->isActive()) return;
  QTimerEvent event(timer->timerId());
  QCoreApplication::sendEvent(timer, &event);
}

std::vector<std::string> ServiceModeTest::FramesSince(std::size_t mark) const {
  return {phone.received.begin() + static_cast<std::ptrdiff_t>(mark), phone.received.end()};
}

void ServiceModeTest::OnWait(protocol::Clock::time_point deadline) {
  // A start that never ends would hang the suite: fail and cancel it instead.
  if (++waits_ == kMaxWaits) {
    ADD_FAILURE() << "the operation did not end after " << kMaxWaits << " waits";
    Session().Cancel();
  }
  waitMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - protocol::Clock::now()).count());
  if (statuses.empty() || statuses.back() != Status()) statuses.push_back(Status());
  auto it = actions_.find(waits_);
  if (it != actions_.end()) {
    // Taken out of the map before it runs, because an action may register further ones through
    // DuringWait.
    auto action = std::move(it->second);
    actions_.erase(it);
    action();
  }
  for (auto i = statusActions_.begin(); i != statusActions_.end(); ++i) {
    if (i->first != Status()) continue;
    // The action may append to statusActions_ and so invalidate i: the entry is erased first and
    // the loop ends after one action per wait.
    auto action = std::move(i->second);
    statusActions_.erase(i);
    action();
    break;
  }
}

std::string BootBlockHex() { return kBootBlockHex; }
