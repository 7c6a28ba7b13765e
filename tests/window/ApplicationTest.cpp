// The application object shows errors that escape event handlers and goes on; every box
// goes through the message-box seam, which Qt dialogs serve in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "BoxRecorder.h"
#include "qt/QtMessageBox.h"
#include "common/MessageBox.h"

namespace {

// Throws what it is told on every key press; counts the presses that reach it.
class ThrowingWidget : public QWidget {
 public:
  std::function<void()> onKey;
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override {
    ++keys;
    if (onKey) onKey();
  }
};

TEST(Application, ErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string shown;
  };
  const Case cases[] = {
      {"standard error", [] { throw std::runtime_error("COM port list unreadable"); },
       "COM port list unreadable"},
      {"error without a message", [] { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    ThrowingWidget widget;
    widget.onKey = c.raise;
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.shown}) << c.what;
    widget.onKey = nullptr;
    QTest::keyClick(&widget, Qt::Key_B);  // the next event is handled as usual
    EXPECT_EQ(widget.keys, 2) << c.what;
    EXPECT_EQ(boxes.boxes.size(), 1u) << c.what;
  }
}

TEST(Application, ErrorFromAClickHandlerOrAPostedEventIsShown) {
  BoxRecorder boxes;
  QPushButton button("save");
  QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("from a click"); });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);

  ThrowingWidget widget;
  widget.onKey = [] { throw std::runtime_error("from a posted event"); };
  QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
  QCoreApplication::sendPostedEvents(&widget);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"from a click", "from a posted event"}));
}

struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
  bool modal = false;
};

// Shows a box through the seam and answers it as the user would, by OK.
SeenBox ShowAndDismiss(const std::function<void()>& show) {
  SeenBox seen;
  QTimer::singleShot(0, [&seen] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      seen = {box->icon(), box->windowTitle(), box->text(), box->standardButtons(),
              box->textFormat(), box->isModal()};
      box->button(QMessageBox::Ok)->click();
    }
  });
  show();
  return seen;
}

TEST(QtMessageBoxes, PlainAndErrorBoxes) {
  const ui::BoxHandler previous = ui::SetBoxHandler(nullptr);
  InstallQtMessageBoxes();
  struct Case {
    const char* what;
    std::function<void()> show;
    QMessageBox::Icon icon;
    QString title, text;
  };
  const Case cases[] = {
      {"plain", [] { ui::ShowMessage("display settings not read, nothing written"); },
       QMessageBox::NoIcon, "Phone Contrast", "display settings not read, nothing written"},
      {"port error",
       [] { ui::ShowErrorBox("Error opening <COM3>: no such device", "COM Port Error"); },
       QMessageBox::Critical, "COM Port Error", "Error opening <COM3>: no such device"},
  };
  for (const Case& c : cases) {
    const SeenBox seen = ShowAndDismiss(c.show);
    EXPECT_EQ(seen.icon, c.icon) << c.what;
    EXPECT_EQ(seen.title, c.title) << c.what;
    EXPECT_EQ(seen.text, c.text) << c.what;
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.what;
    EXPECT_EQ(seen.format, Qt::PlainText) << c.what;  // a device name is no markup
    EXPECT_TRUE(seen.modal) << c.what;
  }
  ui::SetBoxHandler(previous);
}

}  // namespace
