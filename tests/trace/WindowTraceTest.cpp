// The Linux window with --trace: the whole program in this process, its one box answered
// by a script inside its own event loop, and the trace file read afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "qt/Startup.h"
#include "qt/TForm1.h"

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
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["event"], "start");
  EXPECT_EQ(records[0]["program"], "phone-contrast");
  EXPECT_EQ(records[1]["event"], "box");
  EXPECT_EQ(records[1]["text"], "port list unreadable");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
