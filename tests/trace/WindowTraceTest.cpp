// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux window with --trace: the whole program in this process, its one box answered
// by a script inside its own event loop, and the trace file read afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "VirtualPhone.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "trace/WindowTrace.h"

namespace {

// Answers every box by OK, then closes the window once it is shown.
void AnswerBoxesThenClose() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->button(QMessageBox::Ok)->click();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TForm1*>(w); form && form->isVisible()) {
      form->close();
      return;
    }
  QTimer::singleShot(0, AnswerBoxesThenClose);
}
void ScriptTheRun() { QTimer::singleShot(0, AnswerBoxesThenClose); }
Q_COREAPP_STARTUP_FUNCTION(ScriptTheRun)

TEST(WindowTrace, TheWindowsTraceHoldsItsStartAndItsBoxes) {
  QTemporaryDir dir;
  const app::Host host{[]() -> std::vector<std::string> { throw std::runtime_error("port list unreadable"); },
                       {dir.filePath("phone-contrast.INI").toStdString()}};
  const std::string trace = dir.filePath("window.jsonl").toStdString();
  std::string name = "phone-contrast", option = "--trace", file = trace;
  char* argv[] = {name.data(), option.data(), file.data(), nullptr};

  EXPECT_EQ(RunApplication(3, argv, [&] { return host; }), 0);

  std::vector<nlohmann::json> records;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["event"], "start");
  EXPECT_EQ(records[0]["program"], "phone-contrast");
  EXPECT_EQ(records[1]["event"], "box");
  EXPECT_EQ(records[1]["text"], "port list unreadable");
  EXPECT_EQ(records[2]["event"], "end");  // the window closed: the trace is whole
}

std::vector<nlohmann::json> Records(const std::string& path, const std::string& event) {
  std::vector<nlohmann::json> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto record = nlohmann::json::parse(line);
    if (record["event"] == event) records.push_back(std::move(record));
  }
  return records;
}

// The session's status line and its boxes reach the trace through the seat around the
// window; a box is in it once, though the window shows it through the box seam too.
TEST(WindowTrace, TheSessionsStatusAndBoxesAreTracedOnce) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("window.jsonl").toStdString();
  std::string name = "phone-contrast", option = "--trace", file = path;
  char* argv[] = {name.data(), option.data(), file.data(), nullptr};
  int argc = 3;
  QApplication app(argc, argv);
  vphone::PhoneConfig config;
  config.switchedOn = true;
  config.model = vphone::ModelBytes("S45i");
  vphone::VirtualPhone phone(config);
  {
    trace::WindowTrace trace(path, "phone-contrast");
    const app::Host host{[] { return std::vector<std::string>{}; },
                         {dir.filePath("phone-contrast.INI").toStdString()}};
    TForm1 form({.trace = &trace.Driver(), .host = host});
    form.Session().Start(dir.filePath("no-such-port").toStdString());
    form.Session().Start(phone.DevicePath());
    form.Session().ExitServiceMode();
  }

  const auto boxes = Records(path, "box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["caption"], "COM Port Error");
  std::vector<std::string> statuses;
  for (const auto& status : Records(path, "status")) statuses.push_back(status["text"]);
  for (const char* shown : {"waiting for power on...", "Servicemode ready (S45i)"})
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), shown), statuses.end()) << shown;
  EXPECT_EQ(Records(path, "write").back()["frame"], "exit service");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
