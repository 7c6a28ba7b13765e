// SPDX-License-Identifier: GPL-3.0-or-later
// The application object shows errors that escape event handlers and goes on: through the
// window's seat while there is a window, else as a Qt dialog of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "FakeSerialDriver.h"
#include "RecordingSeat.h"
#include "qt/Application.h"
#include "qt/QtMessageBox.h"
#include "qt/TForm1.h"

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

// No ports and a settings file in a folder of the test's own: these windows only show errors.
app::Host QuietHost(const QTemporaryDir& dir) {
  return {[] { return std::vector<std::string>{}; },
          {dir.filePath("phone-contrast.INI").toStdString()}};
}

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
    FakeSerialDriver driver;
    RecordingSeat boxes;
    const QTemporaryDir dir;
    TForm1 form(driver, QuietHost(dir));
    form.ShowNoticesIn(&boxes);
    ThrowingWidget widget;
    widget.onKey = c.raise;
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.shown}) << c.what;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes.boxes[0].kind, session::NoticeKind::HandlerFailed) << c.what;
    widget.onKey = nullptr;
    QTest::keyClick(&widget, Qt::Key_B);  // the next event is handled as usual
    EXPECT_EQ(widget.keys, 2) << c.what;
    EXPECT_EQ(boxes.boxes.size(), 1u) << c.what;
  }
}

TEST(Application, ErrorFromAClickHandlerOrAPostedEventIsShown) {
  FakeSerialDriver driver;
  RecordingSeat boxes;
  const QTemporaryDir dir;
  TForm1 form(driver, QuietHost(dir));
  form.ShowNoticesIn(&boxes);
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

TEST(QtMessageBoxes, EachKindOfNoticeAsADialog) {
  struct Case {
    const char* what;
    session::Notice notice;
    QMessageBox::Icon icon;
    QString title, text;
  };
  const Case cases[] = {
      {"plain", session::PlainNotice("display settings not read, nothing written"),
       QMessageBox::NoIcon, "Phone Contrast", "display settings not read, nothing written"},
      {"port error",
       {session::NoticeKind::PortError, "Error opening <COM3>: no such device", "COM Port Error", {}},
       QMessageBox::Critical, "COM Port Error", "Error opening <COM3>: no such device"},
      {"failed handler", {session::NoticeKind::HandlerFailed, "COM port list unreadable", {}, {}},
       QMessageBox::NoIcon, "Phone Contrast", "COM port list unreadable"},
  };
  for (const Case& c : cases) {
    const SeenBox seen = ShowAndDismiss([&c] { ShowQtBox(c.notice); });
    EXPECT_EQ(seen.icon, c.icon) << c.what;
    EXPECT_EQ(seen.title, c.title) << c.what;
    EXPECT_EQ(seen.text, c.text) << c.what;
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.what;
    EXPECT_EQ(seen.format, Qt::PlainText) << c.what;  // a device name is no markup
    EXPECT_TRUE(seen.modal) << c.what;
  }
}

// Before the window exists (or after it has gone) a handler's error is a dialog of its own.
TEST(Application, ErrorWithoutAWindowIsADialogOfItsOwn) {
  const SeenBox seen = ShowAndDismiss([] {
    try {
      throw std::runtime_error("settings folder unreadable");
    } catch (...) {
      ShowCurrentError();
    }
  });
  EXPECT_EQ(seen.title, "Phone Contrast");
  EXPECT_EQ(seen.text, "settings folder unreadable");
}

}  // namespace
