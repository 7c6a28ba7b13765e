// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/Application.h"

#include <QWidget>

#include "qt/QtMessageBox.h"
#include "qt/TForm1.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentError();
    return false;
  }
}

void ShowCurrentError() noexcept {
  try {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TForm1*>(widget)) return session::ShowCurrentError(form->NoticeSeat());
    ShowQtBox(session::CurrentErrorNotice());
  } catch (...) {
    // The box itself failed: nothing is left to tell the user with.
  }
}
