// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in one process, with real Qt boxes: a signal (a logout, kill) while the
// start-up box about a failed detection is up. The box goes, the program ends without
// showing its window, and the settings keep the remembered port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>

#include "qt/Startup.h"
#include "qt/TForm1.h"

namespace {

struct Seen {
  QStringList boxes;
  bool windowShown = false;
};
Seen seen;

// Looks at the program every 10 ms from inside its own event loops: the first box brings
// the signal; a box after that is answered, so that a program that shows one still ends.
void Watch() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible() || box->property("seen").toBool()) continue;
    box->setProperty("seen", true);
    seen.boxes.append(box->text());
    if (seen.boxes.size() == 1)
      std::raise(SIGTERM);
    else
      box->accept();
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TForm1*>(w);
    if (form && form->isVisible()) {
      seen.windowShown = true;
      form->close();  // a program that did not end by itself: end it, the test fails
    }
  }
  QTimer::singleShot(10, Watch);
}

void ScriptTheRun() { QTimer::singleShot(0, Watch); }
Q_COREAPP_STARTUP_FUNCTION(ScriptTheRun)

TEST(SignalDuringStartup, TheBoxGoesTheProgramEndsAndTheRememberedPortStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("phone-contrast.INI");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Application]\r\nTop=120\r\nLeft=140\r\n[COMPort]\r\nAutodetect=1\r\n"
               "[COM Port]\r\nCOMPortNumber=COM3\r\n");
  }
  const app::Host host{[] { return std::vector<std::string>{}; },  // nothing detected
                       {path.toStdString()}};
  char name[] = "phone-contrast";
  char* argv[] = {name, nullptr};

  EXPECT_EQ(RunApplication(1, argv, [&] { return host; }), 0);

  EXPECT_EQ(seen.boxes.join(" | ").toStdString(),
            "Autodetection of the COM ports was NOT sucessfull and turned off");
  EXPECT_FALSE(seen.windowShown) << "the program went on after the signal";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("COMPortNumber=COM3\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Autodetect=1\r\n")) << text.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
