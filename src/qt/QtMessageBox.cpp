#include "qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "common/MessageBox.h"

namespace {

// The program's name as the user knows it. It is not made Qt's application display name:
// Qt would then append it to every window title on X11 ("Phone Contrast 1.0.0 — Phone
// Contrast").
const char kProgramName[] = "Phone Contrast";

void ShowBox(const ui::BoxRequest& request) {
  const bool error = request.kind == ui::BoxKind::Error;
  // The core's texts are 8-bit texts in the user's code page.
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  error ? QString::fromLocal8Bit(request.caption)
                        : QString(kProgramName),
                  QString::fromLocal8Bit(request.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // a port name or a phone's text is no markup
  box.exec();
}

}  // namespace

void InstallQtMessageBoxes() { ui::SetBoxHandler(ShowBox); }
