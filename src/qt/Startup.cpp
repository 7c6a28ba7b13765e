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
#include "qt/SignalClose.h"
#include "qt/TForm1.h"
#include "qt/WindowPlacement.h"
#include "settings/PortChoice.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlace.h"
#include "trace/WindowTrace.h"

namespace {

std::string& SettingsPathOverride() {
  static std::string path;
  return path;
}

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
  loading_ = stored;
  // However the filling ends (a detection error escapes from here), the window shows it.
  struct Filled {
    std::optional<settings::AppSettings>& loading;
    ~Filled() { loading.reset(); }
  } filled{loading_};
  // Before the window is first shown the frame's margins are not known yet: assume a
  // title bar of a usual height.
  const int titleBarHeight = std::max(geometry().y() - frameGeometry().y(), 20);
  move(PlaceWindow(QPoint(stored.left, stored.top), frameGeometry().size(), titleBarHeight,
                   ScreenGeometries()));
  chkAutoDetect->setChecked(stored.autodetect);  // not a click: no refill
  FillPortList();
  cmbCOMPort->setCurrentIndex(settings::RememberedPortIndex(Entries(cmbCOMPort), stored.portName));
}

void TForm1::FillPortList() {
  QComboBox* list = cmbCOMPort;
  list->clear();
  if (chkAutoDetect->isChecked()) {
    std::vector<std::string> detected;
    session_.Port().ListPorts(detected);
    list->addItems(ToQt(detected));
    if (list->count() == 0) {
      // The box stays ticked: the next fill and the next start try detection again.
      ShowMessage("Autodetection of the COM ports was NOT sucessfull and turned off");
      list->addItems(ToQt(settings::PlainPortList()));
    }
  } else {
    list->addItems(ToQt(settings::PlainPortList()));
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
  if (detected == Entries(cmbCOMPort)) return;
  const std::string chosen = cmbCOMPort->currentText().toLocal8Bit().toStdString();
  cmbCOMPort->clear();
  cmbCOMPort->addItems(ToQt(detected));
  cmbCOMPort->setCurrentIndex(settings::IndexOfSamePort(detected, chosen));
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
  // Closed while start-up still fills the window: what it read is what it keeps.
  if (loading_) values = *loading_;
  const settings::SettingsPlace place = CurrentSettingsPlace();
  if (!settings::WriteSettings(place, values)) ShowMessage(settings::CannotWriteMessage(place));
}

int RunApplication(int argc, char** argv) {
  Application app(argc, argv);
  try {
    QApplication::setApplicationName("phone-contrast");
    QApplication::setDesktopFileName("phone-contrast");  // the desktop entry and its icon
    QApplication::setApplicationVersion(PHONE_CONTRAST_VERSION);
    // --trace FILE: the port's every call and every box, for whoever helps with the phone.
    trace::WindowTrace trace(argc, argv, "phone-contrast");
    TForm1 form(trace.Driver());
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
