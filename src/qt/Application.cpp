#include "qt/Application.h"

#include <string>

#include "common/CurrentError.h"
#include "common/MessageBox.h"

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
  const std::string text = CurrentErrorText();
  try {
    ui::ShowMessage(text);
  } catch (...) {
    // The box itself failed: nothing is left to tell the user with.
  }
}
