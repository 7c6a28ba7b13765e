// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one window on Linux. It renders the phone session's state and forwards
// the user's events to it under the window's handler names; it holds no protocol logic.
// Controls are public members with the names the rest of the program acts on; each is
// also the widget's objectName, so tests and accessibility tools find them.
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "app/AppCore.h"
#include "app/WindowClose.h"
#include "protocol/Pause.h"
#include "serial/SerialDriver.h"
#include "backup/BlockArchive.h"
#include "session/PhoneSession.h"
#include "session/Seat.h"
#include "settings/SettingsFile.h"
#include "trace/WindowTrace.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// What a window is made with. Every part left out is this machine's own.
struct FormParts {
  // The serial driver the session runs on; null: this platform's. Must outlive the window.
  serial::SerialDriver* driver = nullptr;
  // --trace: the window trace's driver. The session runs on it and talks through the seat
  // it makes around the window, so the window's boxes are traced as the session's are.
  // Null: nothing traced. Not given together with driver (it wraps its own).
  trace::WindowDriver* trace = nullptr;
  // The machine's ports and settings file; none: PlatformHost().
  std::optional<app::Host> host;
};

class TForm1 : public QWidget, public session::Seat {
  Q_OBJECT

 public:
  explicit TForm1(FormParts parts = {}, QWidget* parent = nullptr);
  // The given driver and host, nothing traced (tests).
  TForm1(serial::SerialDriver& driver, app::Host host, QWidget* parent = nullptr);
  // A window trace's driver passed as a plain driver would run the session untraced.
  TForm1(trace::WindowDriver& driver, app::Host host, QWidget* parent = nullptr) = delete;
  ~TForm1() override;

  // Controls, in creation order (which is also their stacking order).
  QLabel* lblStatus = nullptr;
  QPushButton* cmdStartBoot = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdExitServicemode = nullptr;
  QGroupBox* BoxContrast = nullptr;
  QLabel* lblBlackBlue = nullptr;
  QLabel* lblWhite = nullptr;
  QLabel* lblContrast = nullptr;
  QSlider* selContrast = nullptr;
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdSave = nullptr;
  QComboBox* cmbCOMPort = nullptr;
  QCheckBox* chkAutoDetect = nullptr;
  QTimer* SetContrastTimer = nullptr;

  session::PhoneSession& Session() { return session_; }

  // Whether a click on "start service mode" may start.
  bool StartBootReachable() const { return session_.Reading().startReachable; }
  // The window has been closed: the phone let go and the settings stored.
  bool CloseDone() const { return close_.Finished(); }

  // Offers this device in the port list for this run and selects it at start-up (--port).
  void AddSessionPort(std::string device) { core_.AddSessionPort(std::move(device)); }

  // Start-up only: places the window, sets the detection box, fills the port list and
  // selects the remembered port, as the application core reads them (Startup.cpp).
  void LoadSettings();
  // At close: hands the window position, the detection box and the list's text to the
  // core, which stores them. A file that cannot be written is reported; the window
  // closes all the same.
  void SaveSettings();

  // Event handlers.
  void FormCreate();                // Startup.cpp
  void FormClose();                 // Startup.cpp
  void chkAutoDetectClick();        // Startup.cpp
  void cmbCOMPortDropDown();        // Startup.cpp
  void cmdStartBootClick();
  void cmdStopClick();
  void cmdExitServicemodeClick();
  void selContrastChange();
  void SetContrastTimerTimer();
  void cmdResetClick();
  void cmdSaveClick();

  // The host's side of the session.
  void Render(const session::WindowState& state) override;
  void Show(const session::Notice& notice) override;
  void Notify(const session::Notice& notice) override;
  // On standard error: where a program started from a terminal tells what it logs.
  void Log(const std::string& line) override;
  void PauseWithEvents(protocol::Clock::time_point deadline) override;
  void DispatchEvents() override;

  // Replaces the event-loop wait (tests act "during" a pause without real time); an
  // empty wait restores it.
  void SetWait(protocol::Wait wait) { wait_ = std::move(wait); }
  // Hands the window's boxes to another seat instead of showing Qt dialogs (tests and
  // benchmarks record them); null restores the dialogs. The seat must outlive the window.
  void ShowNoticesIn(session::Seat* seat) { noticesTo_ = seat; }
  // The seat everything the window shows goes through (see seat_).
  session::Seat& NoticeSeat() { return seat_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void WireEvents();
  void CoverStartButton(bool covered);
  void ShowPortList(const app::PortListView& view);

  // Where the session, the application core and the handlers' errors show what they show:
  // the window itself, or a seat around it that traces first (--trace).
  session::Seat& seat_;
  backup::BlockArchive archive_;  // every block the session proves is kept here first
  session::PhoneSession session_;
  protocol::Wait wait_;
  session::Seat* noticesTo_ = nullptr;
  app::WindowClose close_;
  bool focusOnLargeButton_ = false;  // the keyboard user waits for the next caption there
  app::AppCore core_;  // settings, port list, placement: the rules both windows share
};

// Sets a label's caption and sizes the label to the text on one line.
void SetCaption(QLabel* label, const QString& text);
// The window's font at the given pixel size.
QFont WindowFont(int pixelSize);
