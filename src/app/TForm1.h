#pragma once
// The program's one window. Controls are public members with the names the rest of the
// program acts on; each is also the widget's objectName, so tests and accessibility tools
// find it.
#include <QString>
#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QEvent;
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

  // Whether a click on "start service mode" may start: it is not covered by "cancel" or
  // "exit servicemode", and no exchange is under way on the port.
  bool StartBootReachable() const;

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
  // Watches "cancel" and "exit servicemode" appear and vanish over the start button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void WireEvents();
  void CoverStartButton(bool covered);
  bool closeQueued_ = false;
};

// Sets a label's caption and sizes the label to the text on one line.
void SetCaption(QLabel* label, const QString& text);

// The application's main window; set as soon as the window object exists.
extern TForm1* Form1;
