#include "qt/Startup.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <utility>
#include <vector>

#include "Version.h"
#include "qt/Application.h"
#include "qt/PortSelection.h"
#include "qt/QtMessageBox.h"
#include "qt/SignalClose.h"
#include "qt/TForm1.h"
#include "qt/WindowPlacement.h"
#include "common/MessageBox.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlace.h"

namespace {

std::string& SettingsPathOverride() {
  static std::string path;
  return path;
}

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries.append(list->itemText(i));
  return entries;
}

QList<QRect> ScreenGeometries() {
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->geometry());
  return screens;
}

}  // namespace

settings::SettingsPlace CurrentSettingsPlace() {
  if (!SettingsPathOverride().empty()) return settings::SettingsPlace{SettingsPathOverride()};
  const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  // The settings module takes paths as UTF-8 on every platform.
  return settings::FindSettingsPlace(settings::ExecutablePath(), configDir.toStdString());
}

void OverrideSettingsPath(std::string path) { SettingsPathOverride() = std::move(path); }

void TForm1::FormCreate() {
  session_.FormCreate();
  LoadSettings();
}

void TForm1::LoadSettings() {
  const settings::AppSettings stored = settings::ReadSettings(CurrentSettingsPlace());
  // Before the window is first shown the frame's margins are not known yet: assume a
  // title bar of a usual height.
  const int titleBarHeight = std::max(geometry().y() - frameGeometry().y(), 20);
  move(PlaceWindow(QPoint(stored.left, stored.top), frameGeometry().size(), titleBarHeight,
                   ScreenGeometries()));
  chkAutoDetect->setChecked(stored.autodetect);  // not a click: no refill
  FillPortList();
  cmbCOMPort->setCurrentIndex(
      RememberedPortIndex(Entries(cmbCOMPort), QString::fromLocal8Bit(stored.portName)));
}

void TForm1::FillPortList() {
  QComboBox* list = cmbCOMPort;
  list->clear();
  if (chkAutoDetect->isChecked()) {
    std::vector<std::string> detected;
    session_.Port().ListPorts(detected);
    for (const std::string& entry : detected) list->addItem(QString::fromLocal8Bit(entry));
    if (list->count() == 0) {
      // The box stays ticked: the next fill and the next start try detection again.
      ui::ShowMessage("Autodetection of the COM ports was NOT sucessfull and turned off");
      list->addItems(PlainPortList());
    }
  } else {
    list->addItems(PlainPortList());
  }
  list->setCurrentIndex(-1);  // a combo box selects its first item by itself
}

// An adapter plugged in since the list was filled shows up as soon as the list is opened.
// The chosen port stays chosen while it is still there; a detection that finds nothing
// leaves the list as it is (the message belongs to filling it).
void TForm1::cmbCOMPortDropDown() {
  if (!chkAutoDetect->isChecked()) return;
  std::vector<std::string> detected;
  session_.Port().ListPorts(detected);
  if (detected.empty()) return;
  QStringList entries;
  for (const std::string& entry : detected) entries.append(QString::fromLocal8Bit(entry));
  if (entries == Entries(cmbCOMPort)) return;
  const QString chosen = cmbCOMPort->currentText();
  cmbCOMPort->clear();
  cmbCOMPort->addItems(entries);
  cmbCOMPort->setCurrentIndex(IndexOfSamePort(entries, chosen));
}

void TForm1::chkAutoDetectClick() {
  FillPortList();
  cmbCOMPort->setCurrentIndex(0);
}

// A start waiting for the phone ends at its next step, service mode is left if it was
// reached, and then the settings are stored; the window closes after that.
void TForm1::FormClose() {
  QPointer<TForm1> form(this);
  session_.FormClose([form] {
    if (!form) return;
    try {
      form->SaveSettings();
    } catch (...) {
      ShowCurrentError();
    }
    form->closeDone_ = true;
    if (!form->insideClose_) form->close();
  });
}

void TForm1::SaveSettings() {
  settings::AppSettings values;
  const QPoint frame = frameGeometry().topLeft();
  values.top = frame.y();
  values.left = frame.x();
  values.autodetect = chkAutoDetect->isChecked();
  values.portName =
      settings::PortNameFromListText(cmbCOMPort->currentText().toLocal8Bit().toStdString());
  const settings::SettingsPlace place = CurrentSettingsPlace();
  if (!settings::WriteSettings(place, values)) ui::ShowMessage(settings::CannotWriteMessage(place));
}

int RunApplication(int argc, char** argv) {
  Application app(argc, argv);
  try {
    QApplication::setApplicationName("phone-contrast");
    QApplication::setDesktopFileName("phone-contrast");  // the desktop entry and its icon
    QApplication::setApplicationVersion(PHONE_CONTRAST_VERSION);
    InstallQtMessageBoxes();
    TForm1 form;
    // A logout, kill or Ctrl-C in the terminal closes the window as its close box would.
    const SignalClose closeOnSignals(form);
    QApplication::setWindowIcon(form.windowIcon());
    try {
      form.FormCreate();
    } catch (...) {
      ShowCurrentError();  // as from any other handler: the program goes on
    }
    form.show();
    QApplication::exec();
  } catch (...) {
    ShowCurrentError();
  }
  return 0;
}
