// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object. An error that escapes an event handler is shown in a message
// box with its message, and the program goes on.
#include <QApplication>

class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception being handled in a message box: its message, or an empty text when
// it carries none. The box goes through the window's seat; before the window exists, or
// after it has gone, it is a dialog of its own. Call only inside a catch block; never
// throws.
void ShowCurrentError() noexcept;
