// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/Startup.h"

#include <algorithm>
#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <utility>
#include <vector>

#include "Version.h"
#include "app/Placement.h"
#include "app/WindowOptions.h"
#include "qt/Application.h"
#include "qt/SignalClose.h"
#include "qt/TForm1.h"
#include "serial/PortList.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlace.h"
#include "trace/WindowTrace.h"

namespace {

// The list's entries as the core's 8-bit texts in the user's code page.
std::vector<std::string> Entries(const QComboBox* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toLocal8Bit().toStdString());
  return entries;
}

QStringList ToQt(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list.append(QString::fromLocal8Bit(text));
  return list;
}

std::vector<app::Rect> ScreenRects() {
  std::vector<app::Rect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->geometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  return screens;
}

}  // namespace

app::Host PlatformHost() {
  const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  // The settings module takes paths as UTF-8 on every platform.
  return {serial::PlatformPortEntries,
          settings::FindSettingsPlace(settings::ExecutablePath(), configDir.toStdString())};
}

void TForm1::FormCreate() {
  LoadSettings();
}

void TForm1::LoadSettings() {
  const settings::AppSettings stored = core_.BeginStart();
  // Before the window is first shown the frame's margins are not known yet: assume a
  // title bar of a usual height.
  const int titleBarHeight = std::max(geometry().y() - frameGeometry().y(), 20);
  const app::Point place = app::PlaceWindow({stored.left, stored.top}, frameGeometry().width(),
                                            titleBarHeight, ScreenRects());
  move(place.x, place.y);
  chkAutoDetect->setChecked(stored.autodetect);  // not a click: no refill
  ShowPortList(core_.FinishStart());
}

void TForm1::ShowPortList(const app::PortListView& view) {
  cmbCOMPort->clear();
  cmbCOMPort->addItems(ToQt(view.entries));
  cmbCOMPort->setCurrentIndex(view.selected);  // -1 too: a combo box selects its first item by itself
}

void TForm1::cmbCOMPortDropDown() {
  const std::optional<app::PortListView> view = core_.DropDown(
      chkAutoDetect->isChecked(), Entries(cmbCOMPort), cmbCOMPort->currentText().toLocal8Bit().toStdString());
  if (view) ShowPortList(*view);
}

void TForm1::chkAutoDetectClick() { ShowPortList(core_.AutodetectClicked(chkAutoDetect->isChecked())); }

// A start waiting for the phone ends at its next step, service mode is left if it was
// reached, and then the settings are stored; the window closes after that.
void TForm1::FormClose() {
  QPointer<TForm1> form(this);
  session_.Close([form] {
    if (!form) return;
    const bool askAgain = form->close_.Done([&form] {
      try {
        form->SaveSettings();
      } catch (...) {
        ShowCurrentError();
      }
    });
    if (askAgain && form) form->close();
  });
}

void TForm1::SaveSettings() {
  const QPoint frame = frameGeometry().topLeft();
  core_.SaveOnClose({frame.x(), frame.y()}, chkAutoDetect->isChecked(),
                    cmbCOMPort->currentText().toLocal8Bit().toStdString());
}

int RunApplication(int argc, char** argv) { return RunApplication(argc, argv, PlatformHost); }

int RunApplication(int argc, char** argv, const std::function<app::Host()>& host) {
  const app::WindowOptions options = app::ReadWindowOptions(argc, argv);
  if (const auto text =
          app::HelpOrVersionText(options, "Qt's own options, such as -platform NAME, are taken as well.\n")) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  if (options.error) {
    std::fprintf(stderr, "phone-contrast: %s\nTry 'phone-contrast --help'.\n", options.error->c_str());
    return 2;
  }
  Application app(argc, argv);  // takes Qt's own options out of argv
  if (const auto unknown = app::ReadWindowOptions(argc, argv).unknown) {
    std::fprintf(stderr, "phone-contrast: %s\nTry 'phone-contrast --help'.\n", unknown->c_str());
    return 2;
  }
  try {
    QApplication::setApplicationName("phone-contrast");
    QApplication::setDesktopFileName("phone-contrast");  // the desktop entry and its icon
    QApplication::setApplicationVersion(PHONE_CONTRAST_VERSION);
    // --trace FILE: the port's every call and every box, for whoever helps with the phone.
    trace::WindowTrace trace(options.trace, "phone-contrast");
    TForm1 form({.trace = &trace.Driver(), .host = host()});
    if (options.port) form.AddSessionPort(*options.port);
    // A logout, kill or Ctrl-C in the terminal closes the window as its close box would.
    const SignalClose closeOnSignals(form);
    QApplication::setWindowIcon(form.windowIcon());
    try {
      form.FormCreate();
    } catch (...) {
      ShowCurrentError();  // as from any other handler: the program goes on
    }
    // A signal during start-up (a box of it up) has closed the window already.
    if (form.CloseDone()) return 0;
    form.show();
    QApplication::exec();
  } catch (...) {
    ShowCurrentError();
  }
  return 0;
}
