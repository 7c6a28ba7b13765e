#include "app/Startup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <utility>
#include <vector>

#include "Version.h"
#include "app/Application.h"
#include "app/EventLoopPause.h"
#include "app/PortSelection.h"
#include "app/QtMessageBox.h"
#include "app/ServiceMode.h"
#include "app/TForm1.h"
#include "app/WindowPlacement.h"
#include "common/MessageBox.h"
#include "settings/SettingsFile.h"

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

std::string SettingsPath() {
  if (!SettingsPathOverride().empty()) return SettingsPathOverride();
  const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  // The settings module takes paths as UTF-8 on every platform.
  return settings::ChooseSettingsPath(settings::ExecutablePath(), configDir.toStdString());
}

void OverrideSettingsPath(std::string path) { SettingsPathOverride() = std::move(path); }

void TForm1::FormCreate() {
  ServiceModeActive = false;
  // Stored only: every start of service mode opens the chosen port with its own settings.
  CommPort.Configure("3", 19200, 8, "2", "0", 0, 0, 0, 0, 0);
  LoadSettings();
}

void LoadSettings() {
  const settings::AppSettings stored = settings::ReadSettings(SettingsPath());
  Form1->move(PlaceWindow(QPoint(stored.left, stored.top), Form1->frameGeometry().size(),
                          ScreenGeometries()));
  Form1->chkAutoDetect->setChecked(stored.autodetect);  // not a click: no refill
  FillPortList();
  Form1->cmbCOMPort->setCurrentIndex(RememberedPortIndex(
      Entries(Form1->cmbCOMPort), QString::fromLocal8Bit(stored.portName)));
}

void FillPortList() {
  QComboBox* list = Form1->cmbCOMPort;
  list->clear();
  if (Form1->chkAutoDetect->isChecked()) {
    std::vector<std::string> detected;
    CommPort.ListPorts(detected);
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

void TForm1::chkAutoDetectClick() {
  FillPortList();
  cmbCOMPort->setCurrentIndex(0);
}

void TForm1::FormClose() {
  CancelRequested = true;  // a boot waiting for the phone stops at its next look
  LeaveServiceMode();
  SaveSettings();
}

void SaveSettings() {
  settings::AppSettings values;
  const QPoint frame = Form1->frameGeometry().topLeft();
  values.top = frame.y();
  values.left = frame.x();
  values.autodetect = Form1->chkAutoDetect->isChecked();
  values.portName =
      settings::PortNameFromListText(Form1->cmbCOMPort->currentText().toLocal8Bit().toStdString());
  const std::string path = SettingsPath();
  if (!settings::WriteSettings(path, values)) ui::ShowMessage(settings::CannotWriteMessage(path));
}

int RunApplication(int argc, char** argv) {
  Application app(argc, argv);
  try {
    QApplication::setApplicationName("phone-contrast");
    QApplication::setDesktopFileName("phone-contrast");  // the desktop entry and its icon
    QApplication::setApplicationVersion(PHONE_CONTRAST_VERSION);
    InstallQtMessageBoxes();
    InstallEventLoopWait();
    TForm1 form;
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
