// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program from start to end in one process: RunApplication with real Qt boxes,
// answered by a script that runs inside the program's own event loops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "qt/Startup.h"
#include "qt/TForm1.h"

namespace {

struct Seen {
  QStringList boxes;
  bool windowShown = false;
  QString title;
};
Seen seen;

// Answers every message box by OK, then closes the window once it is shown.
void AnswerBoxesThenClose() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->isVisible()) {
      seen.boxes.append(box->text());
      box->button(QMessageBox::Ok)->click();
    }
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TForm1*>(w);
    if (form && form->isVisible()) {
      seen.windowShown = true;
      seen.title = form->windowTitle();
      form->close();
      return;
    }
  }
  QTimer::singleShot(0, AnswerBoxesThenClose);
}

void ScriptTheRun() { QTimer::singleShot(0, AnswerBoxesThenClose); }
Q_COREAPP_STARTUP_FUNCTION(ScriptTheRun)

// The detection fails with an error inside FormCreate: the error is shown, the window
// still comes up, and closing it stores the settings and ends the program with 0.
TEST(RunApplication, ErrorInFormCreateIsShownAndTheProgramRunsToItsEnd) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("phone-contrast.INI").toStdString();
  const app::Host host{[]() -> std::vector<std::string> {
                         throw std::runtime_error("serial port list unreadable");
                       },
                       {path}};
  char name[] = "phone-contrast";
  char* argv[] = {name, nullptr};

  EXPECT_EQ(RunApplication(1, argv, [&] { return host; }), 0);

  EXPECT_EQ(seen.boxes, QStringList{"serial port list unreadable"});
  EXPECT_TRUE(seen.windowShown);
  EXPECT_TRUE(seen.title.startsWith("Phone Contrast "));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Autodetect=1"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
