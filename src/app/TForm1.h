#pragma once
// The program's one window. Controls are public members with the names the rest of the
// program acts on; each is also the widget's objectName, so tests and accessibility tools
// find it.
#include <QString>
#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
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

  // Makes text the caption of the status line.
  void SetStatus(const QString& text);

  // Event handlers.
  void FormCreate();                // Startup.cpp
  void FormClose();                 // Startup.cpp
  void chkAutoDetectClick();        // Startup.cpp
  void cmdStartBootClick();         // ServiceMode.cpp
  void cmdStopClick();              // ServiceMode.cpp
  void cmdExitServicemodeClick();   // ServiceMode.cpp
  void selContrastChange();         // ContrastControl.cpp
  void SetContrastTimerTimer();     // ContrastControl.cpp
  void cmdResetClick();             // ContrastControl.cpp
  void cmdSaveClick();              // ContrastControl.cpp

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void WireEvents();
  bool closeQueued_ = false;
};

// The application's main window; set as soon as the window object exists.
extern TForm1* Form1;
