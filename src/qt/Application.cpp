#include "qt/Application.h"

#include <exception>
#include <string>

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
  std::string text;
  try {
    throw;
  } catch (const std::exception& error) {
    text = error.what();
  } catch (...) {
  }
  try {
    ui::ShowMessage(text);
  } catch (...) {
    // The box itself failed: nothing is left to tell the user with.
  }
}
