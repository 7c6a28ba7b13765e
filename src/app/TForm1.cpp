#include "app/TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include "Version.h"
#include "app/Application.h"
#include "app/Startup.h"
#include "protocol/ExchangeGate.h"

TForm1* Form1 = nullptr;

// The resources live in the static pc_app library, so they must be pulled in by name.
static void LoadAppResources() { Q_INIT_RESOURCE(resources); }

namespace {

// Qt's signal dispatch is not exception safe: an error thrown through it leaves Qt's own
// state half done (and its memory leaked), and one thrown by a deferred action that runs
// as an exchange lets go of the port would end the program. A handler's error is shown
// here, as the application shows any other, and the program goes on.
template <typename Handler>
auto Guarded(Handler handler) {
  return [handler] {
    try {
      handler();
    } catch (...) {
      ShowCurrentError();
    }
  };
}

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

QIcon AppIcon() {
  LoadAppResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128})
    icon.addFile(QString(":/icons/phone-contrast-%1.png").arg(size), QSize(size, size));
  return icon;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int height,
                  const QString& caption) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Captions can carry text from the phone or a device name: never read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->setMargin(0);
  label->setIndent(0);
  label->setGeometry(left, top, 0, height);
  SetCaption(label, caption);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& caption, bool visible) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  button->setVisible(visible);
  return button;
}

}  // namespace

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->resize(label->fontMetrics().horizontalAdvance(text), label->height());
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  Form1 = this;
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("Phone Contrast ") + QStringLiteral(PHONE_CONTRAST_VERSION));
  setWindowIcon(AppIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(353, 216);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(WindowFont(11));

  CreateControls();
  WireEvents();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

// Creation order is stacking order: "cancel" lies above "start service mode", and
// "exit servicemode" above both, so whichever cover is shown takes the clicks there.
void TForm1::CreateControls() {
  lblStatus = MakeLabel(this, "lblStatus", 8, 192, 16, QString());
  lblStatus->setFont(WindowFont(13));
  SetCaption(lblStatus, QString());

  const QRect buttonPlace(8, 56, 337, 41);
  cmdStartBoot = MakeButton(this, "cmdStartBoot", buttonPlace, "start service mode", true);
  cmdStop = MakeButton(this, "cmdStop", buttonPlace, "cancel", false);
  cmdExitServicemode =
      MakeButton(this, "cmdExitServicemode", buttonPlace, "exit servicemode", false);

  BoxContrast = new QGroupBox("contrast", this);
  BoxContrast->setObjectName("BoxContrast");
  BoxContrast->setGeometry(8, 104, 337, 81);

  lblBlackBlue = MakeLabel(BoxContrast, "lblBlackBlue", 8, 30, 13, "blue");
  lblWhite = MakeLabel(BoxContrast, "lblWhite", 296, 30, 13, "white");
  lblContrast = MakeLabel(BoxContrast, "lblContrast", 8, 56, 13, "contrast: 0x00");

  selContrast = new QSlider(Qt::Horizontal, BoxContrast);
  selContrast->setObjectName("selContrast");
  selContrast->setGeometry(34, 24, 263, 25);
  selContrast->setRange(0, 127);
  selContrast->setValue(0);
  selContrast->setTickPosition(QSlider::TicksBelow);
  selContrast->setTickInterval(8);
  selContrast->setSingleStep(1);
  selContrast->setPageStep(2);
  selContrast->setEnabled(false);

  cmdReset = MakeButton(BoxContrast, "cmdReset", QRect(224, 56, 49, 17), "reset", false);
  cmdSave = MakeButton(BoxContrast, "cmdSave", QRect(280, 56, 49, 17), "save", false);

  cmbCOMPort = new QComboBox(this);
  cmbCOMPort->setObjectName("cmbCOMPort");
  cmbCOMPort->setGeometry(8, 8, 337, 22);
  cmbCOMPort->setEditable(false);
  cmbCOMPort->setMaxVisibleItems(8);
  cmbCOMPort->setInsertPolicy(QComboBox::InsertAtBottom);

  chkAutoDetect = new QCheckBox("auto detect COM Ports", this);
  chkAutoDetect->setObjectName("chkAutoDetect");
  chkAutoDetect->setGeometry(216, 32, 129, 17);
  chkAutoDetect->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
  chkAutoDetect->setChecked(false);
  // Where the window font is wider than the one the layout was drawn for, the caption
  // would be cut: the control then grows to the left, its box stays where it was.
  const int captionWidth = chkAutoDetect->sizeHint().width();
  if (captionWidth > chkAutoDetect->width())
    chkAutoDetect->setGeometry(345 - captionWidth, 32, captionWidth, 17);

  SetContrastTimer = new QTimer(this);
  SetContrastTimer->setObjectName("SetContrastTimer");
  SetContrastTimer->setInterval(120);
  // Qt's default coarse timer may fire 5 % late and ticked about 125 ms apart; a slider
  // move must reach the phone within one 120 ms period.
  SetContrastTimer->setTimerType(Qt::PreciseTimer);

  setTabOrder(cmdStartBoot, cmdStop);
  setTabOrder(cmdStop, cmdExitServicemode);
  setTabOrder(cmdExitServicemode, selContrast);  // the box's place: its own controls
  setTabOrder(selContrast, cmdReset);
  setTabOrder(cmdReset, cmdSave);
  setTabOrder(cmdSave, cmbCOMPort);
  setTabOrder(cmbCOMPort, chkAutoDetect);
}

// Every action that sends on the port waits until the exchange under way has read its
// reply (every write purges what was received); a timer tick during one is simply
// dropped, the next tick sends the slider value of its moment. A deferred click whose
// button an earlier action has hidden meanwhile (a "save" behind an "exit servicemode")
// is dropped: its button could no longer be clicked.
void TForm1::WireEvents() {
  connect(selContrast, &QSlider::valueChanged, this, Guarded([this] { selContrastChange(); }));
  connect(chkAutoDetect, &QCheckBox::clicked, this, Guarded([this] { chkAutoDetectClick(); }));
  connect(cmdStop, &QPushButton::clicked, this, Guarded([this] { cmdStopClick(); }));
  connect(cmdStartBoot, &QPushButton::clicked, this, Guarded([this] {
    if (StartBootReachable()) cmdStartBootClick();
  }));
  const auto deferred = [this](QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
      QPointer<TForm1> form(this);
      protocol::PortGate().RunWhenIdle(Guarded([form, button, handler] {
        if (form && button->isVisibleTo(form)) (form->*handler)();
      }));
    });
  };
  deferred(cmdSave, &TForm1::cmdSaveClick);
  deferred(cmdReset, &TForm1::cmdResetClick);
  deferred(cmdExitServicemode, &TForm1::cmdExitServicemodeClick);
  connect(SetContrastTimer, &QTimer::timeout, this, Guarded([this] {
    if (!protocol::PortGate().Busy()) SetContrastTimerTimer();
  }));
  cmdStop->installEventFilter(this);
  cmdExitServicemode->installEventFilter(this);
}

void TForm1::SetStatus(const QString& text) { SetCaption(lblStatus, text); }

bool TForm1::StartBootReachable() const {
  return cmdStop->isHidden() && cmdExitServicemode->isHidden() && !protocol::PortGate().Busy();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == cmdStop || watched == cmdExitServicemode) &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    CoverStartButton(!cmdStop->isHidden() || !cmdExitServicemode->isHidden());
  }
  return QWidget::eventFilter(watched, event);
}

// A covered start button must not be reachable by the keyboard either: a second start
// while one runs would open the port twice.
void TForm1::CoverStartButton(bool covered) {
  if (!covered) {
    cmdStartBoot->setFocusPolicy(Qt::StrongFocus);
    return;
  }
  // The window's focus child, also while the window is inactive: it gets the keys again
  // as soon as the window is activated.
  const bool hadFocus = focusWidget() == cmdStartBoot;
  cmdStartBoot->setFocusPolicy(Qt::NoFocus);
  if (hadFocus) {
    QWidget* cover = cmdExitServicemode->isHidden() ? cmdStop : cmdExitServicemode;
    cover->setFocus(Qt::OtherFocusReason);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (protocol::PortGate().Busy()) {
    // Closing would leave service mode and close the port under the waiting exchange:
    // close as soon as it has read its reply.
    event->ignore();
    if (!closeQueued_) {
      closeQueued_ = true;
      QPointer<TForm1> form(this);
      protocol::PortGate().RunWhenIdle([form] {
        if (!form) return;
        form->closeQueued_ = false;
        form->close();
      });
    }
    return;
  }
  try {
    FormClose();
  } catch (...) {
    ShowCurrentError();
  }
  event->accept();
}
