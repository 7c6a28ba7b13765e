// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <memory>

namespace {

// The program's name as the user knows it. It is not made Qt's application display name:
// Qt would then append it to every window title on X11 ("Phone Contrast 1.0.0 — Phone
// Contrast").
const char kProgramName[] = "Phone Contrast";

QMessageBox* MakeBox(const session::Notice& notice) {
  const bool error = notice.kind == session::NoticeKind::PortError;
  // The core's texts are 8-bit texts in the user's code page.
  auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                              error ? QString::fromLocal8Bit(notice.caption) : QString(kProgramName),
                              QString::fromLocal8Bit(notice.text), QMessageBox::Ok,
                              QApplication::activeWindow());
  box->setTextFormat(Qt::PlainText);  // a port name or a phone's text is no markup
  return box;
}

}  // namespace

void ShowQtBox(const session::Notice& notice) {
  const std::unique_ptr<QMessageBox> box(MakeBox(notice));
  box->exec();
}

void ShowQtBoxBeside(const session::Notice& notice) {
  QMessageBox* box = MakeBox(notice);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();  // modal to its window, without a loop of its own
}
