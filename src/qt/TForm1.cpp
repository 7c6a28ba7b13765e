// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/TForm1.h"

#include <cstdio>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <stdexcept>
#include <utility>

#include "Version.h"
#include "app/WindowControls.h"
#include "qt/Application.h"
#include "qt/Startup.h"
#include "qt/EventLoopPause.h"
#include "qt/PortComboBox.h"
#include "qt/QtMessageBox.h"

// The resources live in the static pc_qt library, so they must be pulled in by name.
static void LoadAppResources() { Q_INIT_RESOURCE(resources); }

namespace {

// Qt's signal dispatch is not exception safe: an error thrown through it leaves Qt's own
// state half done (and its memory leaked), and one thrown by a deferred action that runs
// as an exchange lets go of the port would end the program. A handler's error is shown
// here, as the application shows any other, and the program goes on.
template <typename Handler>
auto Guarded(session::Seat& seat, Handler handler) {
  return [&seat, handler] {
    try {
      handler();
    } catch (...) {
      session::ShowCurrentError(seat);
    }
  };
}

QIcon AppIcon() {
  LoadAppResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128})
    icon.addFile(QString(":/icons/phone-contrast-%1.png").arg(size), QSize(size, size));
  return icon;
}

QRect Geometry(const app::Place& place) { return {place.left, place.top, place.width, place.height}; }

bool TakesFocus(app::ControlKind kind) {
  return kind != app::ControlKind::Label && kind != app::ControlKind::GroupBox;
}

// One control of the window's table, of its kind, with its name, place and first state.
QWidget* MakeControl(const app::ControlEntry& entry, QWidget* parent) {
  const QString caption = QString::fromUtf8(entry.caption);
  QWidget* control = nullptr;
  switch (entry.kind) {
    case app::ControlKind::Label: {
      auto* label = new QLabel(parent);
      // Captions can carry text from the phone or a device name: never read them as markup.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(false);
      label->setMargin(0);
      label->setIndent(0);
      control = label;
      break;
    }
    case app::ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      control = button;
      break;
    }
    case app::ControlKind::GroupBox:
      control = new QGroupBox(caption, parent);
      break;
    case app::ControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setRange(0, app::kSliderMaximum);
      slider->setValue(0);
      slider->setTickPosition(QSlider::TicksBelow);
      slider->setTickInterval(app::kSliderTickEvery);
      slider->setSingleStep(app::kSliderLineStep);
      slider->setPageStep(app::kSliderPageStep);
      control = slider;
      break;
    }
    case app::ControlKind::ComboBox: {
      auto* list = new PortComboBox(parent);
      list->setEditable(false);
      list->setMaxVisibleItems(app::kComboVisibleItems);
      list->setInsertPolicy(QComboBox::InsertAtBottom);
      control = list;
      break;
    }
    case app::ControlKind::CheckBox: {
      auto* check = new QCheckBox(caption, parent);
      check->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
      check->setChecked(false);
      control = check;
      break;
    }
  }
  control->setObjectName(entry.name);
  control->setGeometry(Geometry(entry.place));
  if (!entry.shown) control->setVisible(false);
  if (!entry.enabled) control->setEnabled(false);
  return control;
}

template <typename Widget>
Widget* Made(const QWidget& form, app::ControlId id) {
  return form.findChild<Widget*>(app::WindowControl(id).name);
}

}  // namespace

// The window was drawn for an 8-point bitmap sans font; on machines without it the
// nearest metric-alike sans serif fonts keep the captions inside their fixed places.
QFont WindowFont(int pixelSize) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                    "Arial", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  return font;
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->resize(label->fontMetrics().horizontalAdvance(text), label->height());
}

namespace {

// The seat is asked for first: a wrong pair of drivers is refused before a trace makes
// a seat around a window that is never finished.
session::Seat& SessionSeat(const FormParts& parts, session::Seat& window) {
  if (parts.trace && parts.driver)
    throw std::invalid_argument("a traced window runs on the trace's driver, not another");
  return parts.trace ? parts.trace->SeatFor(window) : window;
}

serial::SerialDriver& SessionDriver(const FormParts& parts) {
  if (parts.trace) return *parts.trace;
  return parts.driver ? *parts.driver : serial::PlatformDriver();
}

}  // namespace

TForm1::TForm1(serial::SerialDriver& driver, app::Host host, QWidget* parent)
    : TForm1(FormParts{.driver = &driver, .host = std::move(host)}, parent) {}

TForm1::TForm1(FormParts parts, QWidget* parent)
    : QWidget(parent),
      seat_(SessionSeat(parts, *this)),
      session_(seat_, SessionDriver(parts)),
      core_(parts.host ? std::move(*parts.host) : PlatformHost(), seat_) {
  session_.KeepBlocksWith(&archive_);
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("Phone Contrast ") + QStringLiteral(PHONE_CONTRAST_VERSION));
  setWindowIcon(AppIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(app::kClientSize.width, app::kClientSize.height);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(WindowFont(11));

  CreateControls();
  WireEvents();
  Render(session_.State());
}

TForm1::~TForm1() = default;

// Creation order is stacking order: "cancel" lies above "start service mode", and
// "exit servicemode" above both, so whichever cover is shown takes the clicks there.
void TForm1::CreateControls() {
  QWidget* box = nullptr;
  QWidget* previousInTab = nullptr;
  for (const app::ControlEntry& entry : app::WindowControls()) {
    QWidget* control = MakeControl(entry, entry.inBox ? box : this);
    if (entry.kind == app::ControlKind::GroupBox) box = control;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      if (entry.id == app::kLblStatus) label->setFont(WindowFont(13));
      SetCaption(label, QString::fromUtf8(entry.caption));
    }
    // The tab order is the table's: the box's place holds its own controls.
    if (TakesFocus(entry.kind)) {
      if (previousInTab) setTabOrder(previousInTab, control);
      previousInTab = control;
    }
  }
  lblStatus = Made<QLabel>(*this, app::kLblStatus);
  cmdStartBoot = Made<QPushButton>(*this, app::kCmdStartBoot);
  cmdStop = Made<QPushButton>(*this, app::kCmdStop);
  cmdExitServicemode = Made<QPushButton>(*this, app::kCmdExitServicemode);
  BoxContrast = Made<QGroupBox>(*this, app::kBoxContrast);
  lblBlackBlue = Made<QLabel>(*this, app::kLblBlackBlue);
  lblWhite = Made<QLabel>(*this, app::kLblWhite);
  lblContrast = Made<QLabel>(*this, app::kLblContrast);
  selContrast = Made<QSlider>(*this, app::kSelContrast);
  cmdReset = Made<QPushButton>(*this, app::kCmdReset);
  cmdSave = Made<QPushButton>(*this, app::kCmdSave);
  cmbCOMPort = Made<QComboBox>(*this, app::kCmbCOMPort);
  chkAutoDetect = Made<QCheckBox>(*this, app::kChkAutoDetect);

  // Where the window font is wider than the one the layout was drawn for, the caption
  // would be cut: the control then grows to the left, its box stays where it was.
  const app::Place check = app::WindowControl(app::kChkAutoDetect).place;
  const int captionWidth = chkAutoDetect->sizeHint().width();
  if (captionWidth > check.width)
    chkAutoDetect->setGeometry(check.left + check.width - captionWidth, check.top, captionWidth,
                               check.height);

  SetContrastTimer = new QTimer(this);
  SetContrastTimer->setObjectName("SetContrastTimer");
  SetContrastTimer->setInterval(session::PhoneSession::kContrastPeriod);
  // Qt's default coarse timer may fire 5 % late and ticked about 125 ms apart; a slider
  // move must reach the phone within one 120 ms period.
  SetContrastTimer->setTimerType(Qt::PreciseTimer);

  // Names for screen readers; a button or label that shows its caption is named by it.
  lblStatus->setAccessibleName("status");
  BoxContrast->setAccessibleName("contrast");
  selContrast->setAccessibleName("contrast");
  cmbCOMPort->setAccessibleName("COM port");
  for (QPushButton* button : {cmdStartBoot, cmdStop, cmdExitServicemode, cmdReset, cmdSave})
    button->setAccessibleName(button->text());
  chkAutoDetect->setAccessibleName(chkAutoDetect->text());
}

// The session decides what each event does: clicks that send wait for the exchange under
// way, ticks during one are dropped, a second start cannot happen.
void TForm1::WireEvents() {
  connect(selContrast, &QSlider::valueChanged, this, Guarded(seat_, [this] { selContrastChange(); }));
  connect(chkAutoDetect, &QCheckBox::clicked, this, Guarded(seat_, [this] { chkAutoDetectClick(); }));
  connect(static_cast<PortComboBox*>(cmbCOMPort), &PortComboBox::aboutToDropDown, this,
          Guarded(seat_, [this] { cmbCOMPortDropDown(); }));
  connect(cmdStartBoot, &QPushButton::clicked, this, Guarded(seat_, [this] { cmdStartBootClick(); }));
  connect(cmdStop, &QPushButton::clicked, this, Guarded(seat_, [this] { cmdStopClick(); }));
  connect(cmdExitServicemode, &QPushButton::clicked, this,
          Guarded(seat_, [this] { cmdExitServicemodeClick(); }));
  connect(cmdReset, &QPushButton::clicked, this, Guarded(seat_, [this] { cmdResetClick(); }));
  connect(cmdSave, &QPushButton::clicked, this, Guarded(seat_, [this] { cmdSaveClick(); }));
  connect(SetContrastTimer, &QTimer::timeout, this, Guarded(seat_, [this] { SetContrastTimerTimer(); }));
}

void TForm1::cmdStartBootClick() {
  const std::string port = cmbCOMPort->currentText().toLocal8Bit().toStdString();
  if (!core_.CanStart(port)) return;
  archive_.SetPort(port);
  session_.Start(port);
}
void TForm1::cmdStopClick() { session_.Cancel(); }
void TForm1::cmdExitServicemodeClick() { session_.ExitServiceMode(); }
void TForm1::selContrastChange() { session_.SetContrast(selContrast->value()); }
void TForm1::SetContrastTimerTimer() { session_.ContrastTick(); }
void TForm1::cmdResetClick() { session_.Reset(); }
void TForm1::cmdSaveClick() { session_.Save(); }

void TForm1::Render(const session::WindowState& state) {
  if (cmdStartBoot == nullptr) return;  // the session spoke before the controls existed
  const QString status = QString::fromLatin1(state.status.data(),
                                             static_cast<qsizetype>(state.status.size()));
  if (lblStatus->text() != status) {
    SetCaption(lblStatus, status);
    lblStatus->setAccessibleDescription(status);  // read with its name, "status"
  }
  // A keyboard user on the large button place stays on it as its caption changes.
  QWidget* focused = focusWidget();
  const bool onLargeButton = focusOnLargeButton_ || focused == cmdStartBoot ||
                             focused == cmdStop || focused == cmdExitServicemode;
  cmdStop->setVisible(state.stopShown);
  cmdExitServicemode->setVisible(state.exitShown);
  CoverStartButton(!state.startReachable);
  if (onLargeButton) {
    QWidget* shown = state.exitShown ? cmdExitServicemode
                     : state.stopShown ? static_cast<QWidget*>(cmdStop)
                                       : cmdStartBoot;
    // Between two captions (a start unwinding) the place may hold nothing to focus: the
    // focus goes back to it with the next one.
    focusOnLargeButton_ = shown->focusPolicy() == Qt::NoFocus;
    if (!focusOnLargeButton_ && focusWidget() != shown) shown->setFocus(Qt::OtherFocusReason);
  }
  cmdReset->setVisible(state.resetShown);
  cmdSave->setVisible(state.saveShown);
  {
    // The session already knows: the slider's own change event would only echo it back.
    const QSignalBlocker quiet(selContrast);
    selContrast->setMaximum(state.sliderMaximum);
    selContrast->setValue(state.sliderPosition);
  }
  selContrast->setEnabled(state.sliderEnabled);
  const auto caption = [](QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value) SetCaption(label, value);
  };
  caption(lblBlackBlue, state.leftCaption);
  caption(lblWhite, state.rightCaption);
  caption(lblContrast, state.contrastCaption);
  if (state.timerOn && !SetContrastTimer->isActive()) SetContrastTimer->start();
  if (!state.timerOn && SetContrastTimer->isActive()) SetContrastTimer->stop();
}

void TForm1::Show(const session::Notice& notice) {
  if (noticesTo_)
    noticesTo_->Show(notice);
  else
    ShowQtBox(notice);
}

void TForm1::Notify(const session::Notice& notice) {
  if (noticesTo_)
    noticesTo_->Notify(notice);
  else
    ShowQtBoxBeside(notice);
}

void TForm1::Log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void TForm1::DispatchEvents() {
  if (!wait_) QCoreApplication::processEvents();
}

void TForm1::PauseWithEvents(protocol::Clock::time_point deadline) {
  if (wait_)
    wait_(deadline);
  else
    WaitWithEvents(deadline);
}

// A start button that cannot start looks it (greyed while a start unwinds beneath it) and
// cannot be reached by the mouse or the keyboard.
void TForm1::CoverStartButton(bool covered) {
  if (!covered) {
    cmdStartBoot->setEnabled(true);
    cmdStartBoot->setFocusPolicy(Qt::StrongFocus);
    return;
  }
  // The window's focus child, also while the window is inactive: it gets the keys again
  // as soon as the window is activated.
  const bool hadFocus = focusWidget() == cmdStartBoot;
  cmdStartBoot->setFocusPolicy(Qt::NoFocus);
  cmdStartBoot->setEnabled(false);
  if (hadFocus) {
    QWidget* cover = cmbCOMPort;
    if (!cmdStop->isHidden()) cover = cmdStop;
    if (!cmdExitServicemode->isHidden()) cover = cmdExitServicemode;
    cover->setFocus(Qt::OtherFocusReason);
  }
}

// The window closes once the session has let the phone go (at once when nothing runs;
// else a start ends at its next step, an exchange reads its reply first) and the
// settings are stored.
void TForm1::closeEvent(QCloseEvent* event) {
  const bool go = close_.Ask([this] {
    try {
      FormClose();
    } catch (...) {
      session::ShowCurrentError(seat_);
    }
  });
  if (go)
    event->accept();
  else
    event->ignore();
}
